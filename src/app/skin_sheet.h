#pragma once
// A skin's style sheet: the sheet all seven skins share, filled in from one skin's own file.

#include <QColor>
#include <QString>

#include "platform/result.h"

namespace vornix {

struct SkinSheet {
  QString sheet;          //!< the application style sheet
  QColor listBackground;  //!< the opaque colour under the list views' items ($list-background)
};

//! Composes the sheet of one skin. `base` holds every rule of every skin, with `$name`
//! placeholders where skins differ; `skin` gives every name a value in its `@palette` and
//! `@settings` blocks and may add declarations to a base rule by repeating its selector. A rule
//! that ends up empty is left out. A placeholder without a value, a value no placeholder uses and
//! a rule of the skin that the base lacks are errors: a skin never draws an empty value and never
//! carries a stale one.
Result<SkinSheet> composeSkinSheet(const QString& base, const QString& skin);

//! The composed sheet of skin `index` (0 to 6) from the program's resources.
Result<SkinSheet> loadSkinSheet(int index);

}  // namespace vornix
