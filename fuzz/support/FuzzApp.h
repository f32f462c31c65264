#ifndef PARLIX_FUZZAPP_H
#define PARLIX_FUZZAPP_H

// The process-wide setup every fuzz target shares: an offscreen
// QApplication (the HTML helpers lay out and measure text) created once,
// from LLVMFuzzerInitialize, with Qt's own messages silenced.
class FuzzApp
{
public:
    FuzzApp() = delete;
    static void start(int *argc, char ***argv);
};

#endif
