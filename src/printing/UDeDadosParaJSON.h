#pragma once
// The column-to-field tables that turn rows of a title dataset into the JSON bodies of the
// boleto registration service: for each field of the service, the dataset column that feeds
// it and how its value is typed. Built once, read-only afterwards.

#include "platform/json/OrderedJson.h"

#include <QString>

#include <vector>

namespace platform::data {
class DataSet;
}

namespace printing {

enum class TJSONTipoCampo { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

class TDeDadosParaJSON {
public:
    TDeDadosParaJSON(QString ANomeColunaDataSet, QString ANomeColunaAPI, TJSONTipoCampo ATipoDoCampoJSon)
        : FNomeColunaDataSet(std::move(ANomeColunaDataSet)), FNomeColunaAPI(std::move(ANomeColunaAPI)),
          FTipoDoCampoJSON(ATipoDoCampoJSon)
    {
    }
    const QString& NomeColunaDataSet() const { return FNomeColunaDataSet; }
    const QString& NomeColunaAPI() const { return FNomeColunaAPI; }
    TJSONTipoCampo TipoDoCampoJSON() const { return FTipoDoCampoJSON; }

private:
    QString FNomeColunaDataSet;
    QString FNomeColunaAPI;
    TJSONTipoCampo FTipoDoCampoJSON;
};

// One row of a table: its key (the dataset column, may be empty or repeat) and its mapping.
struct ItemTabelaJSON {
    QString chave;
    TDeDadosParaJSON mapa;
};
using TabelaJSON = std::vector<ItemTabelaJSON>;

// The inclusion body's fields (one object per title), in the service's order.
const TabelaJSON& TabelaBoleto();
// The print request's fields.
const TabelaJSON& TabelaImpressao();
// The account holder's, bank account's and agreement's fields, by key only.
const TabelaJSON& TabelaCedente();
const TabelaJSON& TabelaConta();
const TabelaJSON& TabelaConvenio();

// The member of one mapping for the dataset's current row, put into the object.
void EscreveCampoJSON(const TDeDadosParaJSON& mapa, platform::data::DataSet& dados, platform::json::Object& objeto);
// Every row of the table, in order, into the object.
void EscreveTabelaJSON(const TabelaJSON& tabela, platform::data::DataSet& dados, platform::json::Object& objeto);

}  // namespace printing
