// Database lookups of the global library: one value or one row by key, configuration
// values, the session's company, sequences, the auxiliary table of IN lists, and the
// state of a query's current row.

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/ui/Form.h"

namespace U_NORVA {

using platform::data::DataError;
using platform::data::DataSet;
using platform::data::DataSetState;
using platform::data::FieldType;
using platform::data::Query;
using platform::data::Value;

namespace {

// "SELECT <select> FROM <tables> WHERE <key> = :1" and the optional "AND (<condition>)".
void lookupSql(Query& q, const QString& tabela, const QString& campos, const QString& campoChave,
               const QString& condicaoExtra, const SqlParams& parametros)
{
    // Names and column lists cannot be bound as parameters, so they enter the text through
    // checkedSql, each checked as its own kind of fragment. HabilitaDiferimento's lookup becomes
    // "SELECT diferimento FROM Norva_fis.Situacao_Tributaria WHERE codigo_situacao_tributaria =
    // :1".
    q.SQL.Add("SELECT " + checkedSql(campos, SqlFragment::SelectList) + " FROM "
              + checkedSql(tabela, SqlFragment::TableList) + " WHERE " + checkedSql(campoChave, SqlFragment::Name)
              + " = :1");
    // The parentheses keep an OR inside the extra condition from widening the search: without them
    // "a = 1 OR b = 2" would also match rows with another key.
    if (!condicaoExtra.isEmpty()) q.SQL.Add("AND (" + checkedSql(condicaoExtra, SqlFragment::Condition) + ")");
    // Only the condition's own parameters are set here; parameter "1", the key, is left for the
    // caller to bind before it opens the query.
    for (const auto& [name, value] : parametros) q.ParamByName(name).SetAsVariant(value);
}

}  // namespace

QVariant BuscaValor(const QString& Tabela, const QString& Campo, const QString& CampoChave,
                    const QString& CondicaoExtra, const QVariant& Chave, const SqlParams& ParametrosCondicao)
{
    Query q;
    lookupSql(q, Tabela, Campo, CampoChave, CondicaoExtra, ParametrosCondicao);
    // The key is bound as text here, whatever type the caller passed; BuscaRegistro binds it with
    // its own type instead.
    q.ParamByName("1").SetAsString(Value::fromVariant(Chave).toString());
    q.Open();
    if (q.IsEmpty()) return {};
    return q.Fields(0).AsVariant();
}

// Returns a copy of the first matching row that the caller owns and that outlives the local query,
// or nullptr when no row matches.
std::unique_ptr<platform::data::Params> BuscaRegistro(const QString& Tabela, const QString& Campos,
                                                      const QString& CampoChave, const QString& CondicaoExtra,
                                                      const QVariant& Chave, const SqlParams& ParametrosCondicao)
{
    Query q;
    lookupSql(q, Tabela, Campos, CampoChave, CondicaoExtra, ParametrosCondicao);
    q.ParamByName("1").SetAsVariant(Chave);
    q.Open();
    if (q.IsEmpty()) return nullptr;
    auto result = std::make_unique<platform::data::Params>();
    for (int i = 0; i < q.FieldCount(); ++i) {
        const platform::data::Field& f = q.Fields(i);
        platform::data::Param& p = result->Add(f.FieldName());
        p.Type = platform::data::ParamType::InputOutput;
        // The value is copied in its text form; the column's real type is kept only in DataType.
        p.setValue(Value(f.AsString()));
        p.DataType = f.DataType();
    }
    return result;
}

Query& AbreConsulta(std::unique_ptr<Query>& consulta, const QString& SQL)
{
    // The new query is opened before it replaces the caller's, so if Open throws, `consulta` still
    // holds the previous one. On success the previous query is destroyed, and references to it
    // must no longer be used.
    auto q = std::make_unique<Query>("data_base");
    q->SQL.SetText(SQL);
    q->Open();
    consulta = std::move(q);
    return *consulta;
}

QVariant RetornaConfiguracao(const QString& Coluna)
{
    Query q;
    // There is no WHERE clause: the value comes from the first row, and an empty table gives an
    // invalid QVariant.
    q.SQL.Add("SELECT " + checkedSql(Coluna, SqlFragment::Name) + " FROM NORVA.CONFIG_NORVA");
    q.Open();
    if (q.IsEmpty()) return {};
    return q.Fields(0).AsVariant();
}

QVariant RetornaEmpresa()
{
    Query q;
    q.SQL.Add("select NORVA.PKG_NORVA.Get_Empresa EMPRESA from dual");
    q.Open();
    // A session without a company stays without one: null, not company 0.
    const platform::data::Field& f = q.FieldByName("EMPRESA");
    if (f.IsNull()) return {};
    return f.AsInteger();
}

// Each successful call uses up a number, since NEXTVAL advances the sequence even if the caller's
// transaction is rolled back. A double holds whole numbers exactly up to 9007199254740992.
double ProximoValorSequencia(const QString& Sequencia)
{
    const QString name = Sequencia.trimmed();
    try {
        Query q;
        q.SQL.Add("SELECT " + checkedSql(name, SqlFragment::Name) + ".NEXTVAL SEQUENCIAL FROM DUAL");
        q.Open();
        return q.FieldByName("SEQUENCIAL").AsFloat();
    } catch (const platform::data::Abort&) {
        // Abort is caught ahead of the general handler so that it reaches the caller unchanged,
        // not as the sequence message.
        throw;
    } catch (const std::exception&) {
        throw DataError("Sequence " + name + " não existe!");
    }
}

void LimpaClausulaIn(int Chave)
{
    // InsereClausulaIn only adds rows, so a key that is used again must be cleared here first or
    // the old list's values stay in it.
    Query q;
    q.SQL.Add("DELETE NORVA.CLAUSULA_IN WHERE CHAVE = :Chave");
    q.ParamByName("Chave").SetAsInteger(Chave);
    q.ExecSQL();
}

void InsereClausulaIn(int Chave, const QVariant& Valor)
{
    enum class Coluna { Numero, Data, Caracter };
    Coluna coluna;
    // A null value is refused even when it carries a type, because it is mapped to UnknownType and
    // falls to the default case. Types not listed, such as LongLong or Bool, are refused too.
    switch (Valor.isNull() ? QMetaType::UnknownType : Valor.typeId()) {
        case QMetaType::Short:
        case QMetaType::Int:
        case QMetaType::Float:
        case QMetaType::Double:
        case QMetaType::UChar: coluna = Coluna::Numero; break;
        case QMetaType::QDateTime:
        case QMetaType::QDate: coluna = Coluna::Data; break;
        case QMetaType::QString:
        case QMetaType::QByteArray: coluna = Coluna::Caracter; break;
        default: throw DataError(QStringLiteral("Tipo de dado inválido!"));
    }
    Query q;
    q.SQL.Add("INSERT INTO NORVA.CLAUSULA_IN ( CHAVE , ");
    q.SQL.Add(coluna == Coluna::Numero ? "NUMERO ) " : coluna == Coluna::Data ? "DATA )" : "CARACTER ) ");
    q.SQL.Add("VALUES ( :CHAVE , :DADOS )");
    q.ParamByName("CHAVE").SetAsInteger(Chave);
    // The value is bound with its own type rather than as text, so that the server does
    // not read a date or a decimal number through the session's national formats.
    platform::data::Param& dados = q.ParamByName("DADOS");
    switch (coluna) {
        case Coluna::Numero: dados.SetAsFloat(Valor.toDouble()); break;
        // A plain QDate becomes midnight at the start of that day.
        case Coluna::Data: dados.SetAsDateTime(Valor.toDateTime()); break;
        case Coluna::Caracter: dados.SetAsString(Valor.toString()); break;
    }
    q.ExecSQL();
}

bool RegistroAlterado(const DataSet* ds)
{
    if (!ds || !ds->Active() || ds->IsEmpty() || ds->CurrentRow() < 0) return false;
    const DataSetState state = ds->State();
    for (int i = 0; i < ds->FieldCount(); ++i) {
        const platform::data::Field& f = ds->Fields(i);
        // Calculated fields are no part of the row that is written.
        if (f.Calculated()) continue;
        const bool blob = f.DataType() == FieldType::Blob || f.DataType() == FieldType::Memo;
        if (blob) {
            // Blobs and memos are compared byte by byte in every state, before the state is looked
            // at.
            if (f.value().toBytes() != f.OldValue().toBytes()) return true;
        } else if (state == DataSetState::Edit) {
            if (f.value().toString() != f.OldValue().toString()) return true;
        } else if (state == DataSetState::Insert) {
            // A new row has no earlier values to compare with, so one filled field is enough to
            // count as changed.
            if (!f.IsNull()) return true;
        }
    }
    return false;
}

void FechaConsultas(platform::ui::Form& Form)
{
    for (Query* q : Form.ComponentsOf<Query>())
        if (q->Active()) q->Close();
}

QVariant SeVariant(const QVariant& Condicao, const QVariant& SeVerdadeiro, const QVariant& SeFalso)
{
    bool cond = false;
    // Tested before the null check, so a null variant of type Bool counts as false and does not
    // raise the conversion error.
    if (Condicao.typeId() == QMetaType::Bool) {
        cond = Condicao.toBool();
    } else if (!Condicao.isValid() || Condicao.isNull()) {
        throw platform::data::ConversionError(QStringLiteral("Could not convert variant of type (Null) into type (Boolean)"));
    } else if (Condicao.typeId() == QMetaType::QString) {
        const QString s = Condicao.toString().trimmed();
        bool ok = false;
        // A decimal comma is accepted: "0,5" is read as 0.5 and gives true, "0,0" gives false.
        // "1.234,5" turns into "1.234.5", which is no number, and ends in the error below, as does
        // an empty string. The replacement works on a copy, so the message shows the text with its
        // comma.
        const double d = QString(s).replace(',', '.').toDouble(&ok);
        if (ok)
            cond = d != 0;
        else if (s.compare("true", Qt::CaseInsensitive) == 0)
            cond = true;
        else if (s.compare("false", Qt::CaseInsensitive) == 0)
            cond = false;
        else
            throw platform::data::ConversionError(
                QString("Could not convert variant of type (String) into type (Boolean): '%1'").arg(s));
    } else {
        cond = Value::fromVariant(Condicao).toDouble() != 0;
    }
    return cond ? SeVerdadeiro : SeFalso;
}

}  // namespace U_NORVA
