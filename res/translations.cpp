// TEMPORARY: catalogues are not read yet; the English texts stay.
#include "res/translations.h"

namespace pictone {

void LoadTranslations(ResStrs& /*texts*/, const std::string& /*programDirectory*/) {}

}  // namespace pictone
