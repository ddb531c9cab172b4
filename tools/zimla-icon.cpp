// Build-time tool: renders Zimla's icon into PNG files for the desktop menu.
//   zimla-icon SIZE OUT.png [SIZE OUT.png ...]
#include "shell/ZimlaIcon.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdio>

// Draws the icon at each requested size and writes it as a PNG, pair by pair, stopping at the
// first failure; files from earlier pairs remain.
int main(int argc, char** argv)
{
    if (argc < 3 || argc % 2 == 0)
    {
        std::fprintf(stderr, "usage: zimla-icon SIZE OUT.png [SIZE OUT.png ...]\n");
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2)
    {
        // Text without a leading number reads as 0, which the range check below rejects.
        const int size = juce::String(argv[i]).getIntValue();
        const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile(argv[i + 1]);
        if (size < 16 || size > 1024)
        {
            std::fprintf(stderr, "zimla-icon: size %s is not within 16..1024\n", argv[i]);
            return 2;
        }
        out.getParentDirectory().createDirectory();
        // JUCE's FileOutputStream continues at the end of an existing file, so the old one must go
        // first.
        out.deleteFile();
        juce::FileOutputStream stream(out);
        if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream(ZimlaIcon::draw(size), stream))
        {
            std::fprintf(stderr, "zimla-icon: cannot write %s\n", out.getFullPathName().toRawUTF8());
            return 1;
        }
    }
    return 0;
}
