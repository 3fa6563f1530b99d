/*
 * Composes an application style sheet from a shared text and a skin's text. Both are cut into
 * rules; the skin's blocks become named values and its other rules are appended to the base rules
 * of the same selector. Placeholders are filled last, so a skin's own declarations can use them
 * too. Each step hands its first error straight back, so no partly composed sheet reaches the
 * caller.
 */
#include "app/skin_sheet.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <vector>

#include "app/qt_text.h"
#include "settings/skins.h"

namespace vornix {
namespace {

struct Rule {
  QString selector;  //!< whitespace simplified
  QString body;      //!< the declarations between the braces, as written
};

Error sheetError(const QString& what) { return makeError(utf8(what)); }

//! The rules of a sheet in their order. Comments are dropped; text outside rules is an error.
Result<std::vector<Rule>> readRules(const QString& text) {
  // The shortest match ends each comment at its own closing mark, so rules between two comments
  // survive; the option lets a comment span lines. Any opening mark left after the replacement is
  // therefore an unclosed comment.
  static const QRegularExpression comment(QStringLiteral(R"(/\*.*?\*/)"),
                                          QRegularExpression::DotMatchesEverythingOption);
  QString plain = text;
  // A space and not nothing, so that words on both sides of a comment are not joined.
  plain.replace(comment, QStringLiteral(" "));
  if (plain.contains(QStringLiteral("/*"))) return sheetError(QStringLiteral("a comment is never closed"));
  std::vector<Rule> rules;
  qsizetype pos = 0;
  for (;;) {
    const qsizetype open = plain.indexOf(QLatin1Char('{'), pos);
    if (open < 0) break;
    const qsizetype close = plain.indexOf(QLatin1Char('}'), open);
    const QString selector = plain.mid(pos, open - pos).simplified();
    if (close < 0) return sheetError(QStringLiteral("the rule %1 is never closed").arg(selector));
    const QString body = plain.mid(open + 1, close - open - 1);
    // Catches braces that pair up wrongly. In "a { } } b { }" the second selector reads "} b"; in
    // "a { b { }" the first body contains the second opening brace.
    if (selector.isEmpty() || selector.contains(QLatin1Char('}')) || body.contains(QLatin1Char('{')))
      return sheetError(QStringLiteral("unbalanced braces near \"%1\"").arg(selector));
    rules.push_back({selector, body});
    pos = close + 1;
  }
  if (!plain.mid(pos).trimmed().isEmpty())
    return sheetError(QStringLiteral("text after the last rule: \"%1\"").arg(plain.mid(pos).simplified()));
  return rules;
}

//! Adds the `name: value;` lines of a palette or settings block to `values`.
Result<void> readValues(const QString& body, QHash<QString, QString>& values) {
  static const QRegularExpression validName(QStringLiteral("^[a-z][a-z0-9-]*$"));
  for (const QString& line : body.split(QLatin1Char(';'))) {
    if (line.trimmed().isEmpty()) continue;
    // Only the first colon separates, so a value may contain more. Without a colon both calls
    // below take the whole line, and the test after them rejects it.
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    const QString name = line.left(colon).trimmed();
    const QString value = line.mid(colon + 1).simplified();
    // A dollar sign is refused in a value because fillPlaceholders does not scan inserted text
    // again.
    if (colon < 0 || !validName.match(name).hasMatch() || value.isEmpty() || value.contains(QLatin1Char('$')))
      return sheetError(QStringLiteral("\"%1\" is no \"name: value\"").arg(line.simplified()));
    // Both blocks fill the same table, so a name in the palette may not come back in the settings.
    if (values.contains(name)) return sheetError(QStringLiteral("$%1 is given twice").arg(name));
    values.insert(name, value);
  }
  return {};
}

struct SkinFile {
  QHash<QString, QString> values;  //!< the palette and the settings
  QHash<QString, QString> own;     //!< the skin's own declarations by selector
};

Result<SkinFile> readSkinFile(const QString& text) {
  Result<std::vector<Rule>> rules = readRules(text);
  if (!rules) return rules.failure();
  SkinFile skin;
  for (const Rule& rule : rules.value()) {
    if (rule.selector == QStringLiteral("@palette") || rule.selector == QStringLiteral("@settings")) {
      if (Result<void> read = readValues(rule.body, skin.values); !read) return read.failure();
    } else if (rule.selector.startsWith(QLatin1Char('@'))) {
      return sheetError(QStringLiteral("unknown block %1").arg(rule.selector));
    } else if (skin.own.contains(rule.selector)) {
      return sheetError(QStringLiteral("two rules for %1").arg(rule.selector));
    } else {
      skin.own.insert(rule.selector, rule.body);
    }
  }
  return skin;
}

//! The base rules with the skin's own declarations at the end of the rule they belong to.
Result<QString> mergeRules(const std::vector<Rule>& base, QHash<QString, QString> own) {
  QSet<QString> seen;
  QString sheet;
  for (const Rule& rule : base) {
    if (seen.contains(rule.selector)) return sheetError(QStringLiteral("the base has two rules for %1").arg(rule.selector));
    seen.insert(rule.selector);
    // The skin's part comes last and so wins over the base for the same property. The bodies are
    // joined as written: a base body that a skin extends has to end with a semicolon.
    const QString body = rule.body + own.take(rule.selector);
    if (body.trimmed().isEmpty()) continue;  // a rule only other skins fill
    sheet += rule.selector + QStringLiteral(" {") + body + QStringLiteral("}\n");
  }
  if (!own.isEmpty()) {
    QStringList left = own.keys();
    // A hash has no fixed order; sorting keeps the message the same from run to run.
    left.sort();
    return sheetError(QStringLiteral("the base has no rule %1").arg(left.join(QStringLiteral("; "))));
  }
  return sheet;
}

//! Replaces every `$name`; a name without a value and a value without its name are errors.
Result<QString> fillPlaceholders(const QString& sheet, const QHash<QString, QString>& values) {
  // The name is optional in the pattern, so a lone dollar sign matches with an empty name, which
  // readValues never stores, and is reported. The match is greedy: a longer name is never taken
  // for a shorter one that begins it.
  static const QRegularExpression placeholder(QStringLiteral(R"(\$([a-z][a-z0-9-]*)?)"));
  QString filled;
  QSet<QString> used;
  qsizetype done = 0;
  for (auto it = placeholder.globalMatch(sheet); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    const QString name = match.captured(1);
    const auto value = values.constFind(name);
    if (value == values.cend())
      return sheetError(QStringLiteral("no value for $%1 near \"%2\"").arg(name, sheet.mid(match.capturedStart(), 40).simplified()));
    // In "color: $fg;" the match covers 7 to 10: the text before it is copied, the value is added,
    // and done = 10 leaves the semicolon for the next copy.
    filled += QStringView(sheet).mid(done, match.capturedStart() - done);
    filled += *value;
    done = match.capturedEnd();
    used.insert(name);
  }
  filled += QStringView(sheet).mid(done);
  QStringList unused;
  for (auto it = values.cbegin(); it != values.cend(); ++it)
    if (!used.contains(it.key())) unused.push_back(it.key());
  if (!unused.isEmpty()) {
    unused.sort();
    return sheetError(QStringLiteral("never used: $%1").arg(unused.join(QStringLiteral(", $"))));
  }
  return filled;
}

Result<QString> readResource(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return sheetError(QStringLiteral("cannot read %1").arg(path));
  return QString::fromUtf8(file.readAll());
}

}  // namespace

Result<SkinSheet> composeSkinSheet(const QString& base, const QString& skin) {
  Result<std::vector<Rule>> baseRules = readRules(base);
  // Marks errors of the shared text; loadSkinSheet puts the skin's name in front of either kind.
  if (!baseRules) return makeError("the common sheet: " + baseRules.error());
  Result<SkinFile> skinFile = readSkinFile(skin);
  if (!skinFile) return skinFile.failure();
  Result<QString> merged = mergeRules(baseRules.value(), skinFile.value().own);
  if (!merged) return merged.failure();
  Result<QString> sheet = fillPlaceholders(merged.value(), skinFile.value().values);
  if (!sheet) return sheet.failure();
  // The value has to be in a form QColor reads, such as #rrggbb. A skin without this name gets an
  // invalid colour and is refused below, as is #80ffffff with its alpha of 128.
  const QColor listBackground(skinFile.value().values.value(QStringLiteral("list-background")));
  // The web overlays take it as their page colour: it has to cover what lies under them.
  if (!listBackground.isValid() || listBackground.alpha() != 255)
    return sheetError(QStringLiteral("$list-background is no opaque colour"));
  return SkinSheet{std::move(sheet.value()), listBackground};
}

Result<SkinSheet> loadSkinSheet(int index) {
  // Has to come before the array access, which checks no bounds itself.
  if (!isKnownSkin(index)) return sheetError(QStringLiteral("no skin %1").arg(index));
  const QString name = QString::fromLatin1(kSkins[static_cast<size_t>(index)].styleName);
  Result<QString> base = readResource(QStringLiteral(":/skins/base.qss"));
  if (!base) return base.failure();
  Result<QString> skin = readResource(QStringLiteral(":/skins/%1.qss").arg(name));
  if (!skin) return skin.failure();
  Result<SkinSheet> sheet = composeSkinSheet(base.value(), skin.value());
  if (!sheet) return makeError(utf8(name) + ": " + sheet.error());
  return sheet;
}

}  // namespace vornix
