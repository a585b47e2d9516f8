#include "dict/dictionary.h"

namespace kesta {

data_dictionary dict;

}  // namespace kesta
