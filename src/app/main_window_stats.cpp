// The list views' context menu ("号码统计", "规范号码格式", "导出为表格") and the statistics of a
// list: counted on a worker while the list is held, then shown in "号码统计".

#include <QContextMenuEvent>
#include <QListView>
#include <QMenu>

#include "app/main_window.h"
#include "app/stats_dialog.h"
#include "classify/classification.h"

namespace vornix {

void Tfhmain::setUpListMenus() {
  for (auto [view, side] : {std::pair{listview, ListSide::Source}, std::pair{listd, ListSide::Target}}) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QListView::customContextMenuRequested, this, [this, view, side](const QPoint& at) {
      QMenu menu(this);
      const bool idle = !holds_.isHeld(side) && !list(side).empty();
      QAction* stats = menu.addAction(QStringLiteral("号码统计"));
      stats->setObjectName(QStringLiteral("actstats"));
      stats->setEnabled(idle);
      QAction* normalize = menu.addAction(QStringLiteral("规范号码格式"));
      normalize->setObjectName(QStringLiteral("actnormalize"));
      normalize->setEnabled(idle);
      // The table goes out of the list chosen for export, whichever view the menu is opened on.
      QAction* table = menu.addAction(QStringLiteral("导出为表格"));
      table->setObjectName(QStringLiteral("actexporttable"));
      table->setEnabled(!holds_.isHeld(exportSide()));
      QAction* chosen = menu.exec(view->viewport()->mapToGlobal(at));
      if (chosen == stats) showStats(side);
      else if (chosen == normalize) normalizeNumbers(side);
      else if (chosen == table) exportTable();
    });
  }
}

bool Tfhmain::showStats(ListSide side) {
  if (list(side).empty()) return false;
  auto classifier =
      std::make_shared<const Classifier>(prefixTextsOf(prefixes_), NumberMode_, areas_.get(), segmentMap_.snapshot());
  const NumberList* numbers = &list(side);
  return runOnLists(
      {.name = "号码统计", .reads = {side}, .gauge = GaugeShows::Count, .stoppable = true},
      [numbers, classifier](const WorkControl& control) -> Result<ListStatsReport> {
        // One pass for the three groupings; the totals shown come with the carriers.
        const StatsBy groupings[] = {StatsBy::Carrier, StatsBy::Province, StatsBy::City};
        Result<std::vector<ListStats>> counted = computeStatsTogether(*numbers, groupings, *classifier, 0, control);
        if (!counted) return counted.failure();
        ListStatsReport report;
        report.carriers = std::move(counted.value()[0]);
        report.provinces = std::move(counted.value()[1]);
        report.cities = std::move(counted.value()[2]);
        return report;
      },
      [this, side](ListStatsReport& report) {
        const QString name = side == ListSide::Source ? QStringLiteral("原始号码") : QStringLiteral("目标号码");
        (new Tfrmstats(this, name, std::move(report)))->show();
      });
}

}  // namespace vornix
