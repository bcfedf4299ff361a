// The translation unit that builds a precompiled header host; the header itself is added by CMake.
