// Kernel services of the stand-in.
