// A variable that a frame sets for its own length, put back when the frame
// ends, however it ends: a fatal error unwinds the native stack past the end
// of the frame (platform/Runner.cpp), and what was set by hand would stay
// set for whatever runs next. docs/architecture.md lists what each layer
// holds this way.
#pragma once

#include <type_traits>

template <class T>
class ScopedRestore {
public:
    // Keeps the variable's present value.
    explicit ScopedRestore(T& place) : m_place(place), m_saved(place) {}
    // Keeps the present value and sets the new one (of the variable's type:
    // the variable alone gives T).
    ScopedRestore(T& place, const std::type_identity_t<T>& value) : m_place(place), m_saved(place) { m_place = value; }
    ~ScopedRestore() { m_place = m_saved; }
    ScopedRestore(const ScopedRestore&) = delete;
    ScopedRestore& operator=(const ScopedRestore&) = delete;

private:
    T& m_place;
    T m_saved;
};
