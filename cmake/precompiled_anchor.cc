// The source the precompiled headers are built beside (cmake/precompiled_headers.cmake).
