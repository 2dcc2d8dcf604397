// The situation of an NF-e and the columns that go with it. Each update is an anonymous block
// that commits by itself, so other users see the letter at once; the updates that must also
// reach the replicated copy of the database switch the replication mode on around them and
// off again in their exception part, so that an error never leaves the session in that mode.

#include "edoc_manager/U_eDoc_Nativo.h"

#include "platform/data/Errors.h"

#include <functional>
#include <initializer_list>

namespace edoc_manager {
namespace {

// A failure re-raised with the routine's prefix, a carriage return and the database's text.
[[noreturn]] void falha(const char* prefixo, const std::exception& e)
{
    // The carriage return puts the database's text on a line of its own in a dialog: "Problemas na
    // Validação", then the reason below it.
    throw data::DataError(QString::fromUtf8(prefixo) + QLatin1Char('\r') + QString::fromUtf8(e.what()));
}

// Runs f and gives its failures the routine's prefix. Abort passes unchanged, so callers can still
// tell it from an error.
template <class F> void comPrefixo(const char* prefixo, F&& f)
{
    try {
        f();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        falha(prefixo, e);
    }
}

// One statement of the note, as its lines are sent, with the note's id bound as :id_nota.
void blocoDaNota(const char* prefixo, std::initializer_list<const char*> linhas, double id,
                 const std::function<void(data::Query&)>& outros = {})
{
    // The query is created inside the guarded part, so a failure to prepare or bind it gets the
    // prefix too.
    comPrefixo(prefixo, [&] {
        data::Query q(QStringLiteral("Data_Base"));
        for (const char* l : linhas) q.SQL.Add(l);
        q.ParamByName(QStringLiteral("id_nota")).SetAsFloat(id);
        // An empty function means that :id_nota is the statement's only parameter;
        // setarNFeAutorizada uses it to bind its two others.
        if (outros) outros(q);
        q.ExecSQL();
    });
}

}  // namespace

// Besides the letter it stores the database user of the session, so the row tells who transmitted
// the note.
void TF_eDoc_Nativo::setarNFeEmProcessamento(double id)
{
    blocoDaNota("Problemas ao setar a NFe em processamento",
                {" begin", " update norva_nfe.nota_fiscal ", "    set situacao = 'P' ",
                 "       ,usuario_transmissao = TRIM(USER) ", "  where id_nota_fiscal = :id_nota; ", " commit;", " end;"},
                id);
}

// Letter, authorisation date and protocol go in one update, so no reader sees an authorised note
// without the other two.
void TF_eDoc_Nativo::setarNFeAutorizada(const QString& protocolo, const QString& dataAutorizacao,
                                        const QString& situacao, double id)
{
    // Another letter is no error: the call does nothing.
    if (situacao != QLatin1String("A")) return;
    blocoDaNota("Problemas ao setar a NFe para Autorizada",
                {" begin", " update norva_nfe.nota_fiscal ", "    set situacao = 'A' ",
                 "       ,data_autorizacao = TO_DATE(:data_autorizacao,'dd/MM/YYYY HH24:MI:ss') ",
                 "       ,numero_protocolo = :numero_protocolo", "  where id_nota_fiscal = :id_nota;", " commit; ",
                 " end; "},
                id, [&](data::Query& q) {
                    // Sent as text and converted by TO_DATE, so it must be day/month/year with a
                    // 24-hour time. Text that does not fit fails in the database and is raised
                    // with the prefix.
                    q.ParamByName(QStringLiteral("data_autorizacao")).SetAsString(dataAutorizacao);
                    q.ParamByName(QStringLiteral("numero_protocolo")).SetAsString(protocolo);
                });
}

// Only the letter changes; a protocol or receipt already on the row stays there.
void TF_eDoc_Nativo::setarNFeEmDigitacao(double id)
{
    blocoDaNota("Problemas ao setar a NFe em digitação",
                {" begin                                  ", "   update norva_nfe.nota_fiscal         ",
                 "      set situacao = 'D'                ", "    where id_nota_fiscal = :id_nota;    ", "   COMMIT;",
                 " end;"},
                id);
}

// The denial itself is done by the package procedure; the block adds the commit that ends it.
void TF_eDoc_Nativo::denegarNFe(double id)
{
    blocoDaNota("Problemas ao setar a situação da NFe para Denegada!",
                {" begin ", "   norva_nfe.pkg_nota_fiscal.denegar_nfe_facade(:id_nota); ", "   commit; ", " end;"}, id);
}

// The only block here without a commit. It is called for its error: what the procedure raises
// reaches the caller behind "Problemas na Validação".
void TF_eDoc_Nativo::validarRegraTransportadora(double id)
{
    blocoDaNota("Problemas na Validação",
                {" begin  ", "   norva_nfe.pkg_nota_fiscal.validaregratransportadora(:id_nota); ", " end;   "}, id);
}

// Written out instead of using blocoDaNota, because its parameters have other names and the
// replication mode needs an exception part.
void TF_eDoc_Nativo::gravarReciboNFe(int id, const QString& recibo)
{
    comPrefixo("Problemas ao setar o recibo na NFe! ", [&] {
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add("begin ");
        q.SQL.Add("    BEGIN ");
        q.SQL.Add("    norva.pkg_rpl.enable_replication_mode; ");
        q.SQL.Add("    update norva_nfe.nota_fiscal ");
        q.SQL.Add("       set numero_recibo = :pNumeroRecibo ");
        q.SQL.Add("     where id_nota_fiscal = :pIdNota; ");
        // The commit comes before the mode is switched off, so the whole change, its end included,
        // happens while the mode is on.
        q.SQL.Add("    commit; ");
        q.SQL.Add("    norva.pkg_rpl.disable_replication_mode; ");
        q.SQL.Add("    EXCEPTION WHEN OTHERS THEN                 ");
        q.SQL.Add("        norva.pkg_rpl.disable_replication_mode; ");
        // Without this RAISE the block would end normally and comPrefixo would take the failed
        // update for a success.
        q.SQL.Add("        RAISE;                                 ");
        q.SQL.Add("    END; ");
        q.SQL.Add("end; ");
        q.ParamByName(QStringLiteral("pNumeroRecibo")).SetAsString(recibo);
        q.ParamByName(QStringLiteral("pIdNota")).SetAsInteger(id);
        q.ExecSQL();
    });
}

// A plain update with no COMMIT in its text, unlike the blocks above, and outside the replication
// mode.
void TF_eDoc_Nativo::gravarXmlNFe(int id, const QStringList& xml)
{
    const QString texto = xml.join(QStringLiteral("\r\n"));
    // Nothing to store keeps the XML already on the row. An empty list or a single empty line
    // counts as nothing; two empty lines join to a line break and are written.
    if (texto.isEmpty()) return;
    comPrefixo("Problemas ao setar o XML na NFe!", [&] {
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add(" update norva_nfe.nota_fiscal ");
        q.SQL.Add("    set arquivo_nfe = :xml ");
        q.SQL.Add("  where id_nota_fiscal = :id_nota ");
        data::Param& p = q.ParamByName(QStringLiteral("xml"));
        p.SetAsString(texto);
        // Set after the value, so that the parameter ends as Memo whatever type SetAsString gave
        // it. The XML can be longer than an ordinary string parameter takes.
        p.DataType = data::FieldType::Memo;
        q.ParamByName(QStringLiteral("id_nota")).SetAsInteger(id);
        q.ExecSQL();
    });
}

// Unlike gravarXmlNFe it also writes an empty text, which replaces the stored one, and it reports
// no failure to the caller.
void TF_eDoc_Nativo::gravarTx2NFe(const edoc_control::TNFe& nfe)
{
    try {
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add(" update norva_nfe.nota_fiscal ");
        q.SQL.Add("    set arquivo_tx2 = :tx2 ");
        q.SQL.Add("  where id_nota_fiscal = :id_nota_fiscal ");
        data::Param& p = q.ParamByName(QStringLiteral("tx2"));
        // nfe.NFe may be null; the text is then empty.
        p.SetAsString(nfe.NFe ? nfe.NFe->join(QStringLiteral("\r\n")) : QString());
        p.DataType = data::FieldType::Memo;
        q.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsInteger(nfe.id_nota);
        q.ExecSQL();
    } catch (const std::exception&) {
        // The text is a copy for reference; the note goes on without it.
    }
}

// Copies number, series and key from the database into the data sets the form holds. The given
// query must stand on the note's row, since the id is read from there and the same row is edited
// at the end.
void TF_eDoc_Nativo::atualizarNumeracaoNFe(data::Query& query)
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add(" select numero_documento ");
    q.SQL.Add("       ,serie ");
    q.SQL.Add("       ,chave_acesso ");
    q.SQL.Add("   from norva_nfe.nota_fiscal ");
    q.SQL.Add("  where id_nota_fiscal = :id_nota_fiscal ");
    const double id = query.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat();
    q.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(id);
    q.Open();
    // The note is not in the table: both data sets stay as they are.
    if (q.IsEmpty()) return;
    const int numero = q.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsInteger();
    const int serie = q.FieldByName(QStringLiteral("SERIE")).AsInteger();
    const QString chave = q.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString();
    const auto escreve = [&](data::DataSet& set) {
        set.Edit();
        set.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).SetAsInteger(numero);
        set.FieldByName(QStringLiteral("SERIE")).SetAsInteger(serie);
        // The romaneio list shows no key.
        if (data::Field* f = set.FindField(QStringLiteral("CHAVE_ACESSO"))) f->SetAsString(chave);
        set.Post();
    };
    data::Query* ativo = obterDatasetAtivo();
    // The active data set is another one with its own position, so it is first moved to the note
    // and is written only when the note is in it. The comparison with query avoids editing the
    // same set twice.
    if (ativo && ativo != &query && ativo->Locate(QStringLiteral("ID_NOTA_FISCAL"), {data::Value(id)})) escreve(*ativo);
    escreve(query);
}

// Brings the database in line with the letter of a server reply. Letters other than A, G, C, P and
// D change nothing.
void TF_eDoc_Nativo::aplicarSituacaoNFe(const edoc_control::TRetornoManager& retorno, bool reenviarEpec)
{
    const QString& s = retorno.situacao;
    const double id = retorno.id_documento;
    if (s == QLatin1String("A")) {
        // The letter is already tested, and passing "A" satisfies the guard in setarNFeAutorizada.
        setarNFeAutorizada(retorno.protocolo, retorno.dataAutorizacao, QStringLiteral("A"), id);
    } else if (s == QLatin1String("G")) {
        denegarNFe(id);
    } else if (s == QLatin1String("C")) {
        setarSituacaoNFeCancelada(retorno.protocoloCancelamento, retorno.dataCancelamento, retorno.xmlDestinatario, id);
    } else if (s == QLatin1String("P")) {
        // This update commits by itself, so when the validation on the next line fails the note
        // stays in "P" and the resend is not reached.
        setarNFeEmProcessamento(id);
        validarRegraTransportadora(id);
        if (retorno.EPEC && reenviarEpec) {
            // The resend fills a result of its own; retorno stays as the caller passed it.
            edoc_control::TRetornoManager reenvio;
            // Format 'f' without decimals gives plain digits. For 1234567 the default format would
            // give "1.23457e+06", which is no id.
            enviarNFeUnica(QString::number(id, 'f', 0), reenvio);
        }
    } else if (s == QLatin1String("D")) {
        setarNFeEmDigitacao(id);
        // A note back in typing also returns to emission form 1.
        setarFormaEmissaoNota(int(id), 1, obterMotivoContingencia());
    }
}

// The database cuts the description to 100 characters. Selecting from dual gives exactly one row,
// so there is no test for an empty result.
QString TF_eDoc_Nativo::obterDescricaoSituacao(const QString& situacao)
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add(" SELECT substr(norva_nfe.descricao_situacao(:situacao),1,100) descricao_situacao ");
    q.SQL.Add("   FROM dual ");
    q.ParamByName(QStringLiteral("situacao")).SetAsString(situacao);
    q.Open();
    return q.FieldByName(QStringLiteral("DESCRICAO_SITUACAO")).AsString();
}

}  // namespace edoc_manager
