#ifndef PARLIX_TESTS_SOUNDCOUNTINGROOMS_H
#define PARLIX_TESTS_SOUNDCOUNTINGROOMS_H

#include "chat/MUParlix.h"

// A group-chat manager that counts its new-message sounds into the given
// counter instead of playing them.
class SoundCountingRooms : public MUParlix
{
public:
    explicit SoundCountingRooms(int &sounds)
        : m_sounds(sounds)
    {
    }

protected:
    void playNewMessageSound() override { ++m_sounds; }

private:
    int &m_sounds;
};

#endif
