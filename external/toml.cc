// toml++'s implementation, built into our programs instead of loaded from the shared library.
// Every other file includes <toml++/toml.h> in compiled mode (declarations only, see
// external/CMakeLists.txt); this is the one file that holds the definitions.
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>
