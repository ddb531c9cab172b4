// The LV2 bundle's description files, as the LV2 wrapper writes them at build time and as we
// mend them afterwards, so that the bundle passes the LV2 validator and lists Zimla's sounds.
#pragma once

/** When `uri` names the wrapper's description writer, a writer that runs the wrapper's (found
    through `wrappedExtensionData`) and then mends what it wrote; else null. */
const void* lv2BundleDescriptionExtension(const char* uri, const void* (*wrappedExtensionData)(const char*));
