/*
 * Builds the statistics dialog from a finished report and does no counting of its own. The
 * constructor draws the totals and the carrier chart once; the region chart and the table are
 * refilled by showRegions() at each switch between provinces and cities. showRegions() records the
 * choice in cities_, and shownRegions() reads it back, so copying and saving take the grouping
 * that is on display. File choice and failure messages go through the owner window, whose child
 * the dialog is.
 */
#include "app/stats_dialog.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QHorizontalBarSeries>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

#include "app/file_chooser.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/window_place.h"
#include "common/failure_text.h"
#include "platform/atomic_file.h"

namespace vornix {
namespace {

//! Groups drawn in the region chart; the table lists them all.
constexpr std::size_t kChartedGroups = 8;

QString name(const char* objectName) { return QString::fromLatin1(objectName); }

//! The bars of the first `groups` rows, counts written beside them in full; with `across`
//! the bars lie across the chart (long names read on their own line), the largest on top.
QChart* barChart(const QString& title, const ListStats& stats, std::size_t groups, bool across) {
  auto* set = new QBarSet(QStringLiteral("数量"));
  set->setColor(QColor(0x2a, 0x8f, 0xd8));
  set->setLabelColor(QColor(0x22, 0x22, 0x22));
  QStringList categories;
  std::size_t highest = 0;
  // Without rows there are no bars: shown and highest are 0 and the axis below runs from 0 to 1.
  const std::size_t shown = std::min(groups, stats.rows.size());
  for (std::size_t k = 0; k < shown; ++k) {
    // A horizontal chart stacks its categories from the bottom up, so the rows are taken in
    // reverse: with 8 shown, k = 0 reads row 7 and k = 7 reads row 0, which lands on top. Upright
    // bars keep the order of the rows.
    const StatsRow& row = stats.rows[across ? shown - 1 - k : k];
    *set << static_cast<qreal>(row.count);
    categories << qtext(row.group);
    highest = std::max(highest, row.count);
  }
  QAbstractBarSeries* series = across ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries())
                                      : static_cast<QAbstractBarSeries*>(new QBarSeries());
  series->append(set);
  series->setLabelsVisible(true);
  series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
  series->setLabelsPrecision(15);  // whole counts, never 1.2e+06
  auto* chart = new QChart();
  // The chart takes over the series, as the series took over its set, so neither is deleted here.
  chart->addSeries(series);
  chart->setTitle(title);
  chart->legend()->hide();
  chart->setAnimationOptions(QChart::NoAnimation);
  auto* names = new QBarCategoryAxis();
  names->append(categories);
  names->setGridLineVisible(false);
  auto* counts = new QValueAxis();
  // For a highest count of 1000 the axis ends at 1251; the added 1 keeps the range from collapsing
  // to nothing when the highest count is 0.
  counts->setRange(0, static_cast<qreal>(highest) * 1.25 + 1);  // room for the counts beside the bars
  counts->setLabelFormat(QStringLiteral("%d"));
  counts->setTickCount(4);
  chart->addAxis(names, across ? Qt::AlignLeft : Qt::AlignBottom);
  chart->addAxis(counts, across ? Qt::AlignBottom : Qt::AlignLeft);
  // Attaching works once series and axes both belong to the chart, hence after addSeries() and
  // addAxis().
  series->attachAxis(names);
  series->attachAxis(counts);
  return chart;
}

}  // namespace

Tfrmstats::Tfrmstats(Tfhmain* owner, const QString& listName, ListStatsReport report)
    : QDialog(owner), owner_(owner), report_(std::move(report)) {
  setObjectName(name("frmstats"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(QStringLiteral("号码统计"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  resize(860, 700);

  auto* v = new QVBoxLayout(this);
  // Read from report_, since the parameter report has already been moved from.
  const ListStats& all = report_.carriers;
  totals_ = new QLabel(QStringLiteral("%1：共%2个号码，空号码%3个，手机号码%4个，固话号码%5个，不重复号码%6个")
                           .arg(listName)
                           .arg(all.entries)
                           .arg(all.empty)
                           .arg(all.mobile)
                           .arg(all.landline)
                           .arg(all.distinct),
                       this);
  totals_->setObjectName(name("lbltotals"));
  v->addWidget(totals_);

  auto* charts = new QHBoxLayout();
  carrierChart_ = new QChartView(barChart(QStringLiteral("运营商"), report_.carriers, 4, false), this);
  carrierChart_->setObjectName(name("chartcarrier"));
  // The view starts with an empty chart of its own, which the first showRegions() call replaces
  // and deletes.
  regionChart_ = new QChartView(this);
  regionChart_->setObjectName(name("chartregion"));
  for (QChartView* view : {carrierChart_, regionChart_}) {
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(330);
  }
  charts->addWidget(carrierChart_, 2);
  charts->addWidget(regionChart_, 3);
  v->addLayout(charts);

  auto* choice = new QHBoxLayout();
  byProvince_ = new QRadioButton(QStringLiteral("按省份"), this);
  byProvince_->setObjectName(name("rbprovince"));
  // setChecked() does not emit clicked, so the first fill is the explicit showRegions() call near
  // the end of the constructor. The two radio buttons exclude each other because they share a
  // parent.
  byProvince_->setChecked(true);
  byCity_ = new QRadioButton(QStringLiteral("按城市"), this);
  byCity_->setObjectName(name("rbcity"));
  choice->addWidget(byProvince_);
  choice->addWidget(byCity_);
  choice->addStretch(1);
  auto* copy = new QPushButton(QStringLiteral("复制表格"), this);
  copy->setObjectName(name("btncopy"));
  auto* save = new QPushButton(QStringLiteral("保存为CSV"), this);
  save->setObjectName(name("btnsave"));
  auto* closeButton = new QPushButton(QStringLiteral("关  闭"), this);
  closeButton->setObjectName(name("btnclose"));
  for (QPushButton* b : {copy, save, closeButton}) {
    // Buttons in a QDialog are auto-default otherwise, and Enter could press one of them.
    b->setAutoDefault(false);
    b->setMinimumWidth(90);
    choice->addWidget(b);
  }
  v->addLayout(choice);

  table_ = new QTableWidget(this);
  table_->setObjectName(name("tblstats"));
  table_->setColumnCount(3);
  table_->setHorizontalHeaderLabels({QStringLiteral("分组"), QStringLiteral("数量"), QStringLiteral("占比")});
  table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setShowGrid(false);  // rows of a skin's list, as the other views show them
  v->addWidget(table_, 1);

  // clicked comes from the pressed button alone, whereas toggled would fire for both buttons and
  // fill the table twice at each switch.
  connect(byProvince_, &QRadioButton::clicked, this, [this] { showRegions(false); });
  connect(byCity_, &QRadioButton::clicked, this, [this] { showRegions(true); });
  connect(copy, &QPushButton::clicked, this, &Tfrmstats::copyClick);
  connect(save, &QPushButton::clicked, this, &Tfrmstats::saveClick);
  connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
  showRegions(false);
  placeOver(this, owner);  // once the layout knows how small the dialog may become
}

void Tfrmstats::showRegions(bool cities) {
  // Set first, since shownRegions() picks the grouping by it. The radio buttons are not touched
  // here, so a caller other than their click handlers has to check the matching one itself.
  cities_ = cities;
  const ListStats& stats = shownRegions();
  // The view hands the chart it held back to its caller instead of deleting it.
  QChart* const old = regionChart_->chart();
  regionChart_->setChart(barChart(cities ? QStringLiteral("城市（前%1）").arg(kChartedGroups)
                                         : QStringLiteral("省份（前%1）").arg(kChartedGroups),
                                  stats, kChartedGroups, true));
  delete old;
  // The table takes all rows, not just the charted ones. Resizing it keeps the cells that remain,
  // and setItem() then replaces and deletes each old item.
  table_->setRowCount(static_cast<int>(stats.rows.size()));
  for (int r = 0; r < static_cast<int>(stats.rows.size()); ++r) {
    const StatsRow& row = stats.rows[static_cast<std::size_t>(r)];
    table_->setItem(r, 0, new QTableWidgetItem(qtext(row.group)));
    auto* count = new QTableWidgetItem(QString::number(row.count));
    count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table_->setItem(r, 1, count);
    // The share is taken of grouped(), not of the entries figure in the totals line.
    auto* share = new QTableWidgetItem(qtext(statsShare(row.count, stats.grouped())));
    share->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table_->setItem(r, 2, share);
  }
}

void Tfrmstats::copyClick() { QGuiApplication::clipboard()->setText(qtext(statsTable(shownRegions()))); }

void Tfrmstats::saveClick() {
  const QString path = owner_->fileChooser()->saveFile(this, SaveKind::Statistics, QStringLiteral("CSV 文件 (*.csv)"),
                                                       QStringLiteral("csv"), true);
  if (path.isEmpty()) return;
  // UTF-8 with a byte-order mark, so that spreadsheet programs read the Chinese names.
  const std::string csv = "\xEF\xBB\xBF" + statsTable(shownRegions(), ",", "\r\n");
  if (Result<void> saved = platform::writeFileAtomically(nativePath(path), csv); !saved)
    owner_->showMessage(qtext(failureText("保存失败", "文件无法写入", saved.error())));
}

}  // namespace vornix
