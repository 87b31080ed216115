/*
 * Little-endian field access for the controller's packed wire forms.
 * Internal to the simulator.
 */
#pragma once

#include <cstdint>
#include <cstring>

namespace zorvsim {

// Reads two bytes, low first: {0x34, 0x12} gives 0x1234. p must have the field's width available.
inline uint16_t rd16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t rd32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The bits are copied into the float with memcpy, avoiding a type-punning cast.
inline float rdf(const uint8_t* p)
{
    uint32_t u = rd32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

inline void wr16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Writes the low byte first: 0x12345678 becomes 78 56 34 12.
inline void wr32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void wrf(uint8_t* p, float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    wr32(p, u);
}

}  // namespace zorvsim
