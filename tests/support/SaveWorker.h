#ifndef PARLIX_TESTS_SAVEWORKER_H
#define PARLIX_TESTS_SAVEWORKER_H

// The message-save worker as the intake uses it: pushed rows are committed
// on the worker's thread and their hand-overs go out once the commits are
// reported back to the event thread.
class SaveWorker
{
public:
    SaveWorker() = delete;

    // Returns once every row handed to the worker is committed and the
    // reports of those commits are handled on this thread (the hand-overs
    // held back for them have gone out).
    static void settle();
};

#endif
