// Carries the precompiled headers that the test targets reuse; it has no code of its own.
