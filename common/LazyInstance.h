#ifndef PARLIX_LAZYINSTANCE_H
#define PARLIX_LAZYINSTANCE_H

// The process-wide object of a manager class: created on first use, never
// destroyed. A test may put an object of its own (a recorder derived from the
// manager) in its place; replace(nullptr) brings the built-in one back.
// Used on the host's event thread only.
template <typename T>
class LazyInstance
{
public:
    static T *get()
    {
        if (s_replacement)
            return s_replacement;
        if (!s_own)
            s_own = new T;
        return s_own;
    }
    static void replace(T *replacement) { s_replacement = replacement; }
    static bool exists() { return s_own != nullptr; }

private:
    static inline T *s_own = nullptr;
    static inline T *s_replacement = nullptr;
};

#endif
