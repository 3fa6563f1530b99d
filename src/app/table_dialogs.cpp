/*
 * Asks how a table is to be imported and, in a second dialog, reports what a normalizing run could
 * not read. The import dialog keeps source_ and preview_ as a pair for the chosen sheet:
 * showPreview() guesses header and number column from the preview, sheetChosen() replaces both
 * members together, and request() turns the state of the widgets into what the window imports. For
 * a dropped table, next_ and continues_ lead on to the drop's next file: they are handed to
 * importTable() on OK, while reject() runs next_ itself.
 */
#include "app/table_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/dialog_parts.h"
#include "app/file_chooser.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/window_place.h"
#include "common/failure_text.h"
#include "platform/atomic_file.h"

namespace vornix {
namespace {

QString name(const char* objectName) { return QString::fromLatin1(objectName); }

//! Rows of the table shown under the choices.
constexpr int kShownRows = 8;
//! Characters of a cell shown in the column list and the rows.
constexpr int kShownCell = 24;

//! The letters a spreadsheet names column `index` (from 0) by: A, B, ..., Z, AA, ...
QString columnLetters(std::size_t index) {
  QString letters;
  // There is no zero digit here, hence the n - 1 in both places: index 25 gives n = 26, remainder
  // 25, "Z", and stops; index 27 gives "B" from n = 28, then "A" from n = 1, so "AB".
  for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26)
    letters.prepend(QChar(static_cast<char16_t>(u'A' + (n - 1) % 26)));
  return letters;
}

QString shownCell(const std::string& cell) {
  // simplified() folds line breaks and runs of blanks into single spaces, so a cell stays on one
  // line; text past 24 characters is cut and gets the ellipsis as its 25th.
  QString text = qtext(cell).simplified();
  if (text.size() > kShownCell) text = text.left(kShownCell) + QStringLiteral("…");
  return text;
}

}  // namespace

Tfrmimporttable::Tfrmimporttable(Tfhmain* owner, TableSource source, TablePreview preview,
                                 std::shared_ptr<ListHold> continues, std::function<void()> next)
    : QDialog(owner), owner_(owner), source_(std::move(source)), preview_(std::move(preview)),
      continues_(std::move(continues)), next_(std::move(next)) {
  setObjectName(name("frmimporttable"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  setWindowTitle(QStringLiteral("导入表格"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

  auto* v = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  sheets_ = new QComboBox(this);
  sheets_->setObjectName(name("cbsheet"));
  for (const std::string& sheet : preview_.sheets) sheets_->addItem(qtext(sheet));
  sheets_->setEnabled(preview_.sheets.size() > 1);
  if (source_.kind == TableKind::Xlsx) form->addRow(QStringLiteral("工作表："), sheets_);
  else sheets_->hide();
  columns_ = new QComboBox(this);
  columns_->setObjectName(name("cbcolumn"));
  columns_->setMinimumContentsLength(16);
  form->addRow(QStringLiteral("号码列："), columns_);
  v->addLayout(form);

  rows_ = new QTableWidget(this);
  rows_->setObjectName(name("tblrows"));
  rows_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  rows_->setSelectionMode(QAbstractItemView::NoSelection);
  // No row header and no header past the last column: their empty parts would be drawn in the
  // style's own light colour in the dark skins.
  rows_->verticalHeader()->setVisible(false);
  rows_->horizontalHeader()->setStretchLastSection(true);
  rows_->setMinimumSize(460, 220);
  v->addWidget(rows_, 1);

  auto* checks = new QHBoxLayout();
  header_ = new QCheckBox(QStringLiteral("首行是标题"), this);
  header_->setObjectName(name("chkheader"));
  normalize_ = new QCheckBox(QStringLiteral("规范号码格式"), this);
  normalize_->setObjectName(name("chknormalize"));
  normalize_->setChecked(true);
  checks->addWidget(header_);
  checks->addWidget(normalize_);
  checks->addStretch(1);
  v->addLayout(checks);

  const DialogButtons buttons = addDialogButtons(this, v, QStringLiteral("导  入"));
  ok_ = buttons.ok;
  // A drop's table goes on under the drop's own hold; the button's table waits for the list.
  if (!continues_) owner_->holdWithSourceList(ok_);
  connect(ok_, &QPushButton::clicked, this, &Tfrmimporttable::btnskinClick);
  connect(buttons.cancel, &QPushButton::clicked, this, &Tfrmimporttable::reject);
  // Connected after the sheets were added: the first addItem() changes the current index and would
  // otherwise read the first sheet a second time.
  connect(sheets_, &QComboBox::currentIndexChanged, this, &Tfrmimporttable::sheetChosen);
  connect(header_, &QCheckBox::toggled, this, &Tfrmimporttable::headerToggled);
  showPreview();
  placeOver(this, owner);
}

void Tfrmimporttable::showPreview() {
  // Header and column guesses depend on each other: a first guess of the column, as if there were
  // no header, serves to judge the first row, and the column is then guessed again with that
  // answer.
  const std::size_t column = guessNumberColumn(preview_.rows, false);
  // Blocked because headerToggled() would rebuild the column list, which happens just below in any
  // case.
  header_->blockSignals(true);
  header_->setChecked(guessHeader(preview_.rows, column));
  header_->blockSignals(false);
  fillColumns();
  // With no columns the bound is -1, which leaves nothing selected; request() turns that into
  // column 0.
  columns_->setCurrentIndex(std::min(static_cast<int>(guessNumberColumn(preview_.rows, header_->isChecked())),
                                     columns_->count() - 1));
  const int shown = std::min<int>(kShownRows, static_cast<int>(preview_.rows.size()));
  rows_->clear();
  rows_->setRowCount(shown);
  rows_->setColumnCount(static_cast<int>(preview_.columns));
  QStringList letters;
  for (std::size_t c = 0; c < preview_.columns; ++c) letters << columnLetters(c);
  rows_->setHorizontalHeaderLabels(letters);
  for (int r = 0; r < shown; ++r) {
    const std::vector<std::string>& row = preview_.rows[static_cast<std::size_t>(r)];
    for (std::size_t c = 0; c < row.size(); ++c)
      rows_->setItem(r, static_cast<int>(c), new QTableWidgetItem(shownCell(row[c])));
  }
  rows_->resizeColumnsToContents();
}

void Tfrmimporttable::fillColumns() {
  // Clearing the list loses the selection, so its index is put back afterwards, provided the
  // column still exists.
  const int chosen = columns_->currentIndex();
  columns_->clear();
  // Each column by its letters and what its first cell holds: the header, or the first number.
  for (std::size_t c = 0; c < preview_.columns; ++c) {
    QString label = columnLetters(c);
    if (!preview_.rows.empty() && c < preview_.rows[0].size() && !isBlankCell(preview_.rows[0][c]))
      label += QStringLiteral("：") + shownCell(preview_.rows[0][c]);
    columns_->addItem(label);
  }
  if (chosen >= 0 && chosen < columns_->count()) columns_->setCurrentIndex(chosen);
}

void Tfrmimporttable::sheetChosen(int index) {
  if (index < 0) return;
  // The new sheet is read through a copy, so that a failed read leaves source_ and preview_ as
  // they were.
  TableSource sheet = source_;
  sheet.sheet = static_cast<std::size_t>(index);
  Result<TablePreview> read = previewTable(sheet);
  if (!read) {
    owner_->showMessage(qtext(fileReadFailureText("导入文件失败", source_.path, read.failure())));
    // The sheet shown, and imported, stays the one before.
    sheets_->blockSignals(true);
    // With signals on, going back to the old sheet would call this slot again.
    sheets_->setCurrentIndex(static_cast<int>(source_.sheet));
    sheets_->blockSignals(false);
    return;
  }
  source_ = std::move(sheet);
  // The sheet names stay those the combo box was filled from, so its indexes keep matching.
  read.value().sheets = preview_.sheets;
  preview_ = std::move(read.value());
  // Emptied so that fillColumns() finds no selection to carry over from the previous sheet.
  columns_->clear();
  showPreview();
}

void Tfrmimporttable::headerToggled(bool) { fillColumns(); }

TableImportRequest Tfrmimporttable::request() const {
  return TableImportRequest{source_, static_cast<std::size_t>(std::max(columns_->currentIndex(), 0)),
                            header_->isChecked(), normalize_->isChecked()};
}

void Tfrmimporttable::btnskinClick() {
  // The import goes on after the dialog: the drop's next file follows it, not the dialog.
  if (!owner_->importTable(request(), continues_, next_)) return;  // the list is held: the dialog stays
  // The import has been taken on, so a later reject() must not start the drop's next file again,
  // and the dialog no longer needs its share of the hold.
  next_ = nullptr;
  continues_.reset();
  accept();
}

// Cancel, Escape and the title bar's close button all end here, since QDialog routes the latter
// two to reject() as well.
void Tfrmimporttable::reject() {
  // Taken into a local, because closing starts the deletion of the dialog and its members; the
  // dialog's share of the hold is released before the next file begins.
  std::function<void()> next = std::move(next_);
  continues_.reset();
  QDialog::reject();
  if (next) next();  // a cancelled table of a drop: the drop goes on with its next file
}

Tfrmnormalized::Tfrmnormalized(Tfhmain* owner, std::size_t rewritten, NumberList unreadable)
    : QDialog(owner), owner_(owner), unreadable_(std::move(unreadable)) {
  setObjectName(name("frmnormalized"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  setWindowTitle(QStringLiteral("规范号码格式"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(20, 16, 20, 12);
  v->setSpacing(14);
  auto* report = new QLabel(QStringLiteral("已规范%1个号码，%2个号码无法识别（保留原样）")
                                .arg(rewritten)
                                .arg(unreadable_.size()),
                            this);
  report->setObjectName(name("lblreport"));
  v->addWidget(report);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  auto* save = new QPushButton(QStringLiteral("保存无法识别的号码"), this);
  save->setObjectName(name("btnsave"));
  save->setEnabled(!unreadable_.empty());
  auto* ok = new QPushButton(QStringLiteral("确  定"), this);
  ok->setObjectName(name("btnok"));
  ok->setDefault(true);
  for (QPushButton* b : {save, ok}) {
    b->setMinimumWidth(84);
    row->addWidget(b);
  }
  row->addStretch(1);
  v->addLayout(row);
  connect(save, &QPushButton::clicked, this, &Tfrmnormalized::saveClick);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  placeOver(this, owner);
}

void Tfrmnormalized::saveClick() {
  const QString path =
      owner_->chooseSaveFile(this, SaveKind::Unreadable, numberFileFilter(), QStringLiteral("txt"), true);
  if (path.isEmpty()) return;
  // One entry a line, as an export writes them, bytes unchanged.
  std::string text;
  // Each entry gets its line break, the last one too, so two entries end in two breaks.
  for (std::size_t i = 0; i < unreadable_.size(); ++i) text.append(unreadable_[i]).append("\r\n");
  if (Result<void> saved = platform::writeFileAtomically(nativePath(path), text); !saved) {
    owner_->showMessage(qtext(failureText("保存失败", "文件无法写入", saved.error())));
    return;
  }
  // The dialog stays open whether or not the save worked, so the entries can be saved again.
  owner_->showMessage(QStringLiteral("保存成功！"));
}

}  // namespace vornix
