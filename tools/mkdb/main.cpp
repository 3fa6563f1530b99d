// vornix-mkdb IN.csv OUT.db: builds the segment database of an installation from a CSV of
// province,city,number with the build's database key.
#include <cstdio>
#include <string>

#include "mkdb/segment_csv.h"
#include "mkdb/segment_db_writer.h"
#include "platform/atomic_file.h"
#include "segments/database_key.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vornix-mkdb IN.csv OUT.db\n");
    return 2;
  }
  vornix::platform::removeTemporaryFilesOnTermination();
  auto rows = vornix::mkdb::readSegmentCsv(argv[1]);
  if (!rows) {
    std::fprintf(stderr, "vornix-mkdb: %s\n", rows.error().c_str());
    return 1;
  }
  if (auto written = vornix::mkdb::writeSegmentDatabase(rows.value(), argv[2], vornix::databaseKey()); !written) {
    std::fprintf(stderr, "vornix-mkdb: %s\n", written.error().c_str());
    return 1;
  }
  std::printf("%zu segments written to %s\n", rows.value().size(), argv[2]);
  return 0;
}
