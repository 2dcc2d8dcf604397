#pragma once
// The NFS-e component's own database (the alias "EdocNFSe"), a SQLite file of its own beside
// the demo database: its table TspdNFSe with a few RPS, one of them refused by the city.

#include <QString>

namespace erp {

// Makes the file again from scratch with the table and its rows; false when it could not.
bool criaBancoEdocNFSe(const QString& arquivo);

}  // namespace erp
