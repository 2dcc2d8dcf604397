/*
 * Builds a small SQLite database with one table of RPS in three different situations, and reports
 * failure through its result instead of an exception.
 */
#include "erp/seed/SeedEdocNFSe.h"

#include "erp/Erp.h"

#include "platform/data/drivers/sqlite/SqliteDriver.h"

#include <QFile>

namespace erp {

bool criaBancoEdocNFSe(const QString& arquivo)
{
    // An existing file has to go first, as CREATE TABLE would fail on a table that is already
    // there.
    QFile::remove(arquivo);
    try {
        auto conn = platform::data::sqlite::open(arquivo.toStdString());
        exec(*conn, "CREATE TABLE TspdNFSe (nrps VARCHAR2(15) NOT NULL PRIMARY KEY, serierps VARCHAR2(5), "
                    "situacao VARCHAR2(20), nprotocolo VARCHAR2(100), dtautorizacao DATE, nnota VARCHAR2(15), "
                    "codverificacao VARCHAR2(20), motivo VARCHAR2(255))");
        // The columns are number, series, situation, protocol and invoice number. Only the
        // authorised row has the last two; the others hold empty text.
        const char* const linhas[][5] = {
            {"501", "1", "AUTORIZADA", "ABCD-EFGH_01/12/2026 00:00:00_1_2705101", "501"},
            {"502", "1", "REJEITADA", "", ""},
            {"503", "1", "EMPROCESSAMENTO", "", ""},
        };
        for (const auto& l : linhas)
            exec(*conn, "INSERT INTO TspdNFSe (nrps, serierps, situacao, nprotocolo, nnota, codverificacao, motivo) "
                        "VALUES (:1, :2, :3, :4, :5, 'X1Y2', 'Retorno da prefeitura sem chave de verificacao')",
                 {Value(QString::fromLatin1(l[0])), Value(QString::fromLatin1(l[1])), Value(QString::fromLatin1(l[2])),
                  Value(QString::fromLatin1(l[3])), Value(QString::fromLatin1(l[4]))});
        return true;
    } catch (const std::exception&) {
        // Errors from opening the file or from any statement end up here, and the cause is
        // dropped.
        return false;
    }
}

}  // namespace erp
