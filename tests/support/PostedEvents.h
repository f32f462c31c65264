#ifndef PARLIX_TESTS_POSTEDEVENTS_H
#define PARLIX_TESTS_POSTEDEVENTS_H

#include <QCoreApplication>

// Delivers every event posted so far to objects of this thread, and those
// they post in turn, so a test can check that nothing more happened without
// waiting for time to pass.
class PostedEvents
{
public:
    static void deliver()
    {
        // A few rounds: a delivered event may post the next one.
        for (int round = 0; round < kRounds; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

private:
    static constexpr int kRounds = 4;
};

#endif
