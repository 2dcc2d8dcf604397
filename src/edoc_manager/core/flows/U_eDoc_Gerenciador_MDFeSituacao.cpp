// The situation of an MDF-e and the columns that go with it, each written by a block that
// commits by itself; the denial and the cancellation also reach the replicated copy of the
// database. Both managers write them.

#include "U_eDoc_Gerenciador.h"
#include "U_eDoc_Situacao.h"

namespace edoc_manager {

namespace {

using situacao::comPrefixo;
using situacao::comReplicacao;

// Fixes the key parameter for the writers below. The lines are one PL/SQL block with its own
// commit; outros binds the parameters a block has beyond id_mdfe and may be left out.
void blocoDoMDFe(const char* prefixo, std::initializer_list<const char*> linhas, int id_mdfe,
                 const std::function<void(data::Query&)>& outros = {})
{
    situacao::bloco(prefixo, linhas, "id_mdfe", id_mdfe, outros);
}

}  // namespace

// Marks the manifest as in processing and keeps the database user who sent it, taken from the
// session.
void TF_eDoc_Gerenciador::setarSituacaoMDFeProcessamento(int id_mdfe)
{
    blocoDoMDFe("Problemas ao setar a MDFe em processamento",
                {" begin", " update norva_fis.mdfe ", "    set situacao_mdfe = 'P' ",
                 "       ,usuario_transmissao = TRIM(USER) ", "  where id_mdfe = :id_mdfe; ", " commit;", " end;"},
                id_mdfe);
}

// The date travels as text and must fit dd/MM/YYYY HH24:MI:ss, or TO_DATE fails and the whole
// block with it. The row is found by the id in the reply, not by its key.
void TF_eDoc_Gerenciador::setarSituacaoMDFeAutorizado(const edoc_control::TRetornoManager& retorno)
{
    blocoDoMDFe("Problemas ao setar a MDFe para Autorizada",
                {" begin", " update norva_fis.mdfe ", "    set situacao_mdfe = 'A' ",
                 "       ,data_autorizacao = TO_DATE(:data_autorizacao,'dd/MM/YYYY HH24:MI:ss') ",
                 "       ,numero_protocolo = :numero_protocolo", "  where id_mdfe = :id_mdfe;", " commit; ", " end; "},
                int(retorno.id_documento), [&](data::Query& q) {
                    q.ParamByName(QStringLiteral("data_autorizacao")).SetAsString(retorno.dataAutorizacao);
                    q.ParamByName(QStringLiteral("numero_protocolo")).SetAsString(retorno.protocolo);
                });
}

void TF_eDoc_Gerenciador::setarSituacaoMDFeDenegado(int id_mdfe)
{
    // The database's message alone reaches the caller.
    data::Query q(QStringLiteral("Data_Base"));
    comReplicacao(q, {"   update norva_fis.mdfe", "      set situacao_mdfe = 'G'", "    where id_mdfe = :id_mdfe;"}, {});
    q.ParamByName(QStringLiteral("id_mdfe")).SetAsInteger(id_mdfe);
    q.ExecSQL();
}

// The row is found by id_mdfe alone; the key is accepted but plays no part.
void TF_eDoc_Gerenciador::setarSituacaoMDFeCancelado(const QString& chave, const QString& xmlCancelamento,
                                                const QString& dataCancelamento, int id_mdfe)
{
    Q_UNUSED(chave);
    comPrefixo("Problemas ao setar a MDFe Cancelado", [&] {
        data::Query q(QStringLiteral("Data_Base"));
        comReplicacao(q,
                      {"   update norva_fis.mdfe", "      set situacao_mdfe        = 'C'",
                       "         ,usuario_cancelamento = TRIM(USER)",
                       // Without a text of its own the stored cancellation XML stays.
                       "         ,xml_cancelamento     = NVL(:xml_cancelamento, xml_cancelamento)",
                       "         ,data_cancelamento    = TO_DATE(:data_cancelamento,'DD/MM/YYYY HH24:MI:SS')",
                       "    where id_mdfe = :id_mdfe;"},
                      {});
        data::Param& x = q.ParamByName(QStringLiteral("xml_cancelamento"));
        // An empty text is bound as NULL so that the NVL in the block falls back to the stored
        // column.
        if (xmlCancelamento.isEmpty()) x.Clear();
        else x.SetAsString(xmlCancelamento);
        // Set after either branch, so the parameter is a memo both when it carries the XML and
        // when it is NULL.
        x.DataType = data::FieldType::Memo;
        q.ParamByName(QStringLiteral("data_cancelamento")).SetAsString(dataCancelamento);
        q.ParamByName(QStringLiteral("id_mdfe")).SetAsInteger(id_mdfe);
        q.ExecSQL();
    });
}

// Back to typing also means back to emission form 1, so a new attempt in contingency has to set
// its form again.
void TF_eDoc_Gerenciador::setarSituacaoMDFeDigitacao(int id_mdfe)
{
    blocoDoMDFe("Problemas ao setar a MDFe em digitação",
                {" begin", " update norva_fis.mdfe ", "    set situacao_mdfe = 'D' ", "       ,forma_emissao = 1 ",
                 "  where id_mdfe = :id_mdfe; ", " commit;", " end;"},
                id_mdfe);
}

// The closing protocol has a column of its own, and the protocol of the authorisation stays as it
// was.
void TF_eDoc_Gerenciador::setarSituacaoMDFeEncerrado(const edoc_control::TRetornoManager& retorno)
{
    blocoDoMDFe("Problemas ao setar a MDFe para Encerrada",
                {" begin", " update norva_fis.mdfe ", "    set situacao_mdfe = 'E' ",
                 "       ,data_encerramento = TO_DATE(:data_encerramento,'dd/MM/YYYY HH24:MI:ss') ",
                 "       ,numero_protocolo_encerramento = :protocolo", "       ,usuario_encerramento = TRIM(USER) ",
                 "  where id_mdfe = :id_mdfe;", " commit; ", " end; "},
                int(retorno.id_documento), [&](data::Query& q) {
                    q.ParamByName(QStringLiteral("data_encerramento")).SetAsString(retorno.dataEncerramento);
                    q.ParamByName(QStringLiteral("protocolo")).SetAsString(retorno.protocoloEncerramento);
                });
}

// The lines become one text joined with CR LF. Unlike the blocks above, this statement contains no
// commit.
void TF_eDoc_Gerenciador::gravarXmlMDFe(const QStringList& xml, int id_mdfe)
{
    situacao::gravarMemo("Problemas ao setar o XML no MDFe!",
                         {" update norva_fis.mdfe ", "    set arquivo_mdfe = :xml ", "  where id_mdfe = :id_mdfe "}, "xml",
                         xml.join(QStringLiteral("\r\n")), "id_mdfe", id_mdfe);
}

// Maps the letter of a reply to its writer. A letter outside the chain, or none, writes nothing,
// and so does D when reenviaDigitacao is false.
void TF_eDoc_Gerenciador::aplicarSituacaoMDFe(const edoc_control::TRetornoManager& retorno, bool reenviaDigitacao)
{
    const QString& s = retorno.situacao;
    const int id = int(retorno.id_documento);
    // For C the reply's xmlDestinatario is handed over as the cancellation XML; when it is empty
    // the stored one survives, through the NVL in setarSituacaoMDFeCancelado.
    if (s == QLatin1String("E")) setarSituacaoMDFeEncerrado(retorno);
    else if (s == QLatin1String("A")) setarSituacaoMDFeAutorizado(retorno);
    else if (s == QLatin1String("G")) setarSituacaoMDFeDenegado(id);
    else if (s == QLatin1String("C"))
        setarSituacaoMDFeCancelado(retorno.chaveAcesso, retorno.xmlDestinatario, retorno.dataCancelamento, id);
    else if (s == QLatin1String("P")) setarSituacaoMDFeProcessamento(id);
    // After a send a rejected MDF-e stays in processing until it is resolved.
    else if (s == QLatin1String("D") && reenviaDigitacao) setarSituacaoMDFeDigitacao(id);
}

}  // namespace edoc_manager
