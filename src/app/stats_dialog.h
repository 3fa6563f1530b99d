#pragma once
// Tfrmstats, "号码统计": one list at a glance — a bar chart of its carriers, a bar chart of its
// top provinces or cities (switchable), the table of that grouping beneath and the totals. The
// counts are made by the window on a worker; the dialog only shows them, copies the table to
// the clipboard or saves it as CSV.

#include <QDialog>

#include "classify/list_stats.h"

class QChartView;
class QLabel;
class QRadioButton;
class QTableWidget;

namespace vornix {

class Tfhmain;

//! The three groupings of one list, made in one run.
struct ListStatsReport {
  ListStats carriers, provinces, cities;
};

class Tfrmstats : public QDialog {
  Q_OBJECT
public:
  //! `listName`: "原始号码" or "目标号码".
  Tfrmstats(Tfhmain* owner, const QString& listName, ListStatsReport report);

  //! The grouping shown under the carrier chart: provinces, or cities when `cities`.
  void showRegions(bool cities);
  const ListStats& shownRegions() const { return cities_ ? report_.cities : report_.provinces; }

public Q_SLOTS:
  void copyClick();
  void saveClick();

private:
  Tfhmain* owner_;
  ListStatsReport report_;
  bool cities_ = false;
  QChartView *carrierChart_ = nullptr, *regionChart_ = nullptr;
  QRadioButton *byProvince_ = nullptr, *byCity_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* totals_ = nullptr;
};

}  // namespace vornix
