// Stub until the shared memory lands.
