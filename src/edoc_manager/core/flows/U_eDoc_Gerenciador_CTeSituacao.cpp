// The situation of a CT-e and the columns that go with it, each written by a block that
// commits by itself; the denial and the cancellation also reach the replicated copy of the
// database, with the replication mode switched off again on every path. Both managers write them.

#include "U_eDoc_Gerenciador.h"
#include "U_eDoc_Situacao.h"

namespace edoc_manager {

namespace {

using situacao::comPrefixo;

// Fixes the parameter name, so each statement passed in must contain :id_cte. Any further
// parameters are bound by outros, which runs after the id is bound and before the statement is
// executed.
void blocoDoCTe(const char* prefixo, std::initializer_list<const char*> linhas, int id_cte,
                const std::function<void(data::Query&)>& outros = {})
{
    situacao::bloco(prefixo, linhas, "id_cte", id_cte, outros);
}

using situacao::comReplicacao;

}  // namespace

// Marks the CT-e as in processing and records the database user of the session as the one who
// transmitted it. Setting P again, as aplicarSituacaoCTe does for a reply still pending, also
// overwrites that user.
void TF_eDoc_Gerenciador::setarSituacaoCTeProcessamento(int id_cte)
{
    blocoDoCTe("Problemas ao setar a CTe em processamento",
               {" begin", " update norva_fis.cte ", "    set situacao = 'P' ", "       ,usuario_transmissao = TRIM(USER) ",
                "  where id_cte = :id_cte; ", " commit;", " end;"},
               id_cte);
}

void TF_eDoc_Gerenciador::setarSituacaoCTeAutorizado(const edoc_control::TRetornoManager& retorno)
{
    // A reply in any other situation is ignored silently, so a direct caller cannot mark a CT-e as
    // authorised by mistake.
    if (retorno.situacao != QLatin1String("A")) return;
    blocoDoCTe("Problemas ao setar a CTe para Autorizada",
               {" begin", " update norva_fis.cte ", "    set situacao = 'A' ",
                "       ,data_autorizacao = TO_DATE(:data_autorizacao,'dd/MM/YYYY HH24:MI:ss') ",
                "       ,numero_protocolo = :numero_protocolo", "  where id_cte = :id_cte;", " commit; ", " end; "},
               int(retorno.id_documento), [&](data::Query& q) {
                   // The text must match the TO_DATE mask above: day, month, four-digit year, then
                   // a 24-hour time. Another layout makes the statement fail, and the error comes
                   // back with the prefix.
                   q.ParamByName(QStringLiteral("data_autorizacao")).SetAsString(retorno.dataAutorizacao);
                   q.ParamByName(QStringLiteral("numero_protocolo")).SetAsString(retorno.protocolo);
               });
}

// Returns the CT-e to typing and its form to 1, but leaves the access key alone.
// gravarFormaEmissaoCTe compares the digit inside the key, not this column, so a key still
// carrying 5 is redrawn when form 1 is next stored.
void TF_eDoc_Gerenciador::setarSituacaoCTeDigitacao(int id_cte)
{
    blocoDoCTe("Problemas ao setar a CTe em digitação",
               {" begin", " update norva_fis.cte ", "    set situacao = 'D' ", "       ,forma_emissao = 1 ",
                "  where id_cte = :id_cte; ", " commit;", " end;"},
               id_cte);
}

void TF_eDoc_Gerenciador::setarSituacaoCTeDenegado(int id_cte)
{
    // The database's message alone reaches the caller.
    data::Query q(QStringLiteral("Data_Base"));
    // The update commits while the replication mode is on; the package call runs after the mode is
    // off and has its own commit. If the package fails, the situation G is therefore already
    // stored. Both parts use :id_cte.
    comReplicacao(q, {"   update norva_fis.cte", "      set situacao = 'G'", "    where id_cte = :id_cte;"},
                  {" norva_fis.pkg_cte.cancelar_cte(:id_cte,sysdate,'G');", " commit;"});
    q.ParamByName(QStringLiteral("id_cte")).SetAsInteger(id_cte);
    q.ExecSQL();
}

// Writes the cancellation and, for tipo "R" only, also calls the package routine that cancels the
// CT-e. For any other tipo the row is updated and nothing else runs.
void TF_eDoc_Gerenciador::setarSituacaoCTeCancelado(const QString& chave, const QString& tipo, const QString& dataCancelamento,
                                               const QString& xmlCancelamento, int id_cte)
{
    Q_UNUSED(chave);
    comPrefixo("Problemas ao setar a CTe Cancelado", [&] {
        data::Query q(QStringLiteral("Data_Base"));
        const std::initializer_list<const char*> update{
            "   update norva_fis.cte", "      set situacao             = 'C'",
            // Without a text of its own the stored cancellation XML stays.
            "         ,xml_cancelamento     = NVL(:xml_cancelamento, xml_cancelamento)",
            // Without a date of its own the stored one stays.
            "         ,data_cancelamento    = NVL(TO_DATE(:data_cancelamento,'dd/MM/YYYY HH24:MI:ss'), data_cancelamento)",
            "    where id_cte   = :id_cte;"};
        // The package call goes in the second list so that it runs after the replication mode has
        // been switched off, as with the denial.
        if (tipo == QLatin1String("R"))
            comReplicacao(q, update, {" norva_fis.pkg_cte.cancelar_cte(:id_cte,sysdate,'C');", " commit;"});
        else
            comReplicacao(q, update, {});
        data::Param& x = q.ParamByName(QStringLiteral("xml_cancelamento"));
        if (xmlCancelamento.isEmpty()) x.Clear();
        else x.SetAsString(xmlCancelamento);
        // The type is set after the value and in both branches, so the XML goes as a memo whether
        // it is a long text or null.
        x.DataType = data::FieldType::Memo;
        q.ParamByName(QStringLiteral("data_cancelamento")).SetAsString(dataCancelamento);
        q.ParamByName(QStringLiteral("id_cte")).SetAsInteger(id_cte);
        q.ExecSQL();
    });
}

// Joins the lines with CR LF into one text. When the joined text is empty nothing is executed, so
// the XML already stored is kept.
void TF_eDoc_Gerenciador::gravarXmlCTe(const QStringList& lista, int id_cte)
{
    situacao::gravarMemo("Problemas ao setar o XML no CTe!",
                         {" update norva_fis.cte ", "    set arquivo_cte = :xml ", "  where id_cte = :id_cte "}, "xml",
                         lista.join(QStringLiteral("\r\n")), "id_cte", id_cte);
}

// Maps the reply's situation letter to the routine that writes it. The authorised case hands over
// the whole reply because it needs the date and protocol too; the cancelled one passes "R", so the
// package routine runs as well, and takes the XML from xmlDestinatario. A letter not listed here
// changes nothing in the database.
void TF_eDoc_Gerenciador::aplicarSituacaoCTe(const edoc_control::TRetornoManager& retorno, bool resolvendo)
{
    const QString& s = retorno.situacao;
    const int id = int(retorno.id_documento);
    if (s == QLatin1String("A")) setarSituacaoCTeAutorizado(retorno);
    else if (s == QLatin1String("G")) setarSituacaoCTeDenegado(id);
    else if (s == QLatin1String("C"))
        setarSituacaoCTeCancelado(retorno.chaveAcesso, QStringLiteral("R"), retorno.dataCancelamento,
                                  retorno.xmlDestinatario, id);
    else if (s == QLatin1String("P")) setarSituacaoCTeProcessamento(id);
    // After a send a rejected CT-e stays in processing until it is resolved.
    else if (s == QLatin1String("D") && resolvendo) setarSituacaoCTeDigitacao(id);
}

}  // namespace edoc_manager
