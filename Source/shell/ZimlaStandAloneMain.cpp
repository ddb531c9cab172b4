// The application's entry: JUCE's standalone wrapper supplies main() and starts Zimla's own
// application class. Compiled into the standalone target only, not into the shared code.
#include "shell/ZimlaStandAloneApplication.h"

START_JUCE_APPLICATION(ZimlaStandAloneApplication)
