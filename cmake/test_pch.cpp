// The program that GoogleTest's precompiled header is built for; every test
// program reuses that header (tavlin_add_test). It has no test of its own.
