// The points of sale's emission type as the caller changes it: every active point of sale of
// the company set to it, a log row per online point of sale, and the contingency reasons the
// caller offers.

#include "U_eDoc_Gerenciador.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"

#include <QComboBox>

namespace edoc_manager {

namespace {

// Both public methods use this name for their transaction and their queries, so the statements run
// on the connection whose transaction is open. A kind other than tcDBE falls to "Data_Base".
QString bancoDaConexao(TTipoConexao t)
{
    return t == TTipoConexao::tcDBE ? QString::fromLatin1(BancoPontoDeVenda) : QStringLiteral("Data_Base");
}

// `f` inside a transaction of the connection (its own unless one is open); rolled back on failure.
void emTransacao(const QString& banco, const std::function<void()>& f)
{
    data::Database* db = data::Database::find(banco);
    // An unknown connection stops here, before f has run, so nothing has been written yet.
    if (!db) throw data::DataError(QStringLiteral("Atenção! A conexão do PDV não foi informada."));
    // True only where this call opens the transaction. If the caller already has one open, commit
    // and rollback are left to the caller, who can so join the update and its log rows in one
    // unit.
    const bool minha = !db->InTransaction();
    if (minha) db->StartTransaction();
    try {
        f();
        if (minha) db->Commit();
    } catch (...) {
        // InTransaction is asked again because the failure may come from Commit itself, with the
        // transaction already ended. The exception then goes on to the caller.
        if (minha && db->InTransaction()) db->Rollback();
        throw;
    }
}

}  // namespace

// Filters on company and ATIVO only, so points of sale that are not online change too, though
// InserirLogTipoEmissao writes no row for them.
void TF_eDoc_Gerenciador::AtualizarTipoEmissaoPDVs(const QString& TipoEmissao, TTipoConexao TipoConexao, double Codigo_Empresa,
                                              const QString& Motivo_Contingencia, const QDateTime& Data_Contingencia)
{
    const QString banco = bancoDaConexao(TipoConexao);
    emTransacao(banco, [&] {
        data::Query q(banco);
        q.SQL.Add("UPDATE NORVA_PDV.PDV SET TIPO_EMISSAO = :tipo, CONTINGENCIA_DATA = :data, CONTINGENCIA_MOTIVO = :motivo "
                  "WHERE CODIGO_EMPRESA = :empresa AND ATIVO = 1");
        q.ParamByName(QStringLiteral("tipo")).SetAsString(TipoEmissao);
        // No date (zero) leaves the point of sale without one.
        if (Data_Contingencia.isValid() && Data_Contingencia.date() > QDate(1899, 12, 30))
            q.ParamByName(QStringLiteral("data")).SetAsDateTime(Data_Contingencia);
        else q.ParamByName(QStringLiteral("data")).Clear();
        q.ParamByName(QStringLiteral("motivo")).SetAsString(Motivo_Contingencia);
        q.ParamByName(QStringLiteral("empresa")).SetAsFloat(Codigo_Empresa);
        q.ExecSQL();
    });
}

// Each row takes its date from PDV.CONTINGENCIA_DATA as stored, or SYSDATE where it is null.
// AtualizarTipoEmissaoPDVs therefore has to run first on the same connection for the log to show
// the new date.
void TF_eDoc_Gerenciador::InserirLogTipoEmissao(double SequencialPDV, double TipoEmissao, double IdUsuario, double CodigoEmpresa,
                                           const QString& Motivo, const QString& Usuario, const QString& ContingenciaForma,
                                           TTipoConexao TipoConexao)
{
    const QString banco = bancoDaConexao(TipoConexao);
    emTransacao(banco, [&] {
        data::Query pdvs(banco);
        pdvs.SQL.Add("SELECT SEQUENCIAL_PDV FROM NORVA_PDV.PDV WHERE CODIGO_EMPRESA = :empresa AND ATIVO = 1 "
                     "AND MODO_INTEGRACAO = 'ONLINE' ORDER BY SEQUENCIAL_PDV");
        pdvs.ParamByName(QStringLiteral("empresa")).SetAsFloat(CodigoEmpresa);
        pdvs.Open();
        // The ids are copied out and the cursor closed before the first insert, so the loop below
        // does not depend on an open query.
        std::vector<double> sequenciais;
        for (pdvs.First(); !pdvs.Eof(); pdvs.Next()) sequenciais.push_back(pdvs.Fields(0).AsFloat());
        pdvs.Close();
        // The other points of sale name the one that made the change: for 12 and "Sem internet"
        // the text is "Tipo Emissão Alterado pelo PDV: 12 Motivo: Sem internet", cut to 256
        // characters. Motivo is appended after arg has run, so a percent sign in it is not taken
        // for a placeholder.
        const QString motivoOutros =
            (QStringLiteral("Tipo Emissão Alterado pelo PDV: %1 Motivo: ").arg(SequencialPDV) + Motivo).left(256);
        for (double sequencial : sequenciais) {
            // A new id per row: the sequence's next value, not its name read as a value.
            data::Query q(banco);
            q.SQL.Add("INSERT INTO NORVA_PDV.PDV_LOG_TIPO_EMISSAO (ID_PDV_LOG_TIPO_EMISSAO, SEQUENCIAL_PDV, DATA, MOTIVO, "
                      "TIPO_EMISSAO, USUARIO, ID_USUARIO, CONTINGENCIA_FORMA) "
                      "SELECT NORVA_PDV.SQ_PDV_LOG_TIPO_EMISSAO.NEXTVAL, P.SEQUENCIAL_PDV, NVL(P.CONTINGENCIA_DATA, SYSDATE), "
                      ":motivo, :tipo, :usuario, :id_usuario, :forma FROM NORVA_PDV.PDV P WHERE P.SEQUENCIAL_PDV = :pdv");
            // Only the point of sale that made the change keeps the plain reason.
            q.ParamByName(QStringLiteral("motivo")).SetAsString(sequencial == SequencialPDV ? Motivo : motivoOutros);
            // The number is bound as text without decimals when it is whole: 9.0 becomes "9".
            q.ParamByName(QStringLiteral("tipo")).SetAsString(QString::number(TipoEmissao));
            q.ParamByName(QStringLiteral("usuario")).SetAsString(Usuario);
            q.ParamByName(QStringLiteral("id_usuario")).SetAsFloat(IdUsuario);
            q.ParamByName(QStringLiteral("forma")).SetAsString(ContingenciaForma);
            q.ParamByName(QStringLiteral("pdv")).SetAsFloat(sequencial);
            q.ExecSQL();
        }
    });
}

// Items are appended to what the combo already holds. Blank pieces are dropped, so "Queda; ;Sem
// sinal;" adds two items, "Queda" and "Sem sinal".
void TF_eDoc_Gerenciador::CarregarMotivosContingenciaNFCe(QComboBox* Combo)
{
    if (!Combo) return;
    // An already open parameter query is used as it stands, without being read again.
    if (!Q_Parametros_NFCe_DBE.Active()) Q_Parametros_NFCe_DBE.Open();
    const QString motivos = Q_Parametros_NFCe_DBE.FieldByName(QStringLiteral("EDOC_MOTIVOS_CONTINGENCIA")).AsString();
    for (const QString& m : motivos.split(QLatin1Char(';')))
        if (!m.trimmed().isEmpty()) Combo->addItem(m.trimmed());
    // Leaves no reason selected, so the user has to pick one.
    Combo->setCurrentIndex(-1);
}

}  // namespace edoc_manager
