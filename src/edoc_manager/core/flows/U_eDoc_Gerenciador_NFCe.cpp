// The coupons of a point of sale through the document-manager server: the coupon's
// bookkeeping on the point-of-sale connection (situation, log, batch text, reply), its TX2
// text, the send and the consult, the server's status and modes, and the cancellation,
// discard, voiding, reprint and e-mail of a coupon.
//
// The point-of-sale connection belongs to the caller: it is used under BancoPontoDeVenda and
// never opened or closed here.

#include "U_eDoc_Gerenciador.h"
#include "U_eDoc_Cupom.h"

#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/net/HttpClient.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace edoc_manager {

namespace net = platform::net;
using U_NORVA::TRetornoManager;

namespace {

// The order matters, not just the names: the server answers with the fields in this order, and
// enviarLoteNFCeManager takes the key from position 1, the second field. New fields belong at the
// end.
const char* const kCamposConsultaCupom =
    "nprotenvio,chave,cstat,xmotivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nnf,serie,nprotcanc,"
    "xmldestinatario";

QString pdv() { return QString::fromLatin1(BancoPontoDeVenda); }
bool ehNFCe(TTipoEnvioNFCe t) { return t == TTipoEnvioNFCe::teNFCE; }
QString nomeDocumento(TTipoEnvioNFCe t) { return ehNFCe(t) ? QStringLiteral("NFCe") : QStringLiteral("NFe"); }
// These are path segments of the server's addresses, so their lower case is part of the request.
// As in the helpers above, a type other than teNFCE is treated as an NF-e.
QString tipoCaminho(TTipoEnvioNFCe t) { return ehNFCe(t) ? QStringLiteral("nfce") : QStringLiteral("nfe"); }
QString traco() { return QString(40, QLatin1Char('-')); }
QString erro(const std::exception& e) { return QString::fromUtf8(e.what()); }

// One statement on the coupon: a failure raises the message given followed by the error.
void atualizaCupom(const QString& sql, double id, const QString& falha,
                   const std::function<void(data::Query&)>& parametros = {})
{
    try {
        data::Query q(pdv());
        q.SQL.Add(sql);
        // The id is bound here for all callers, so each statement handed in must contain
        // :id_cupom; parametros binds the rest.
        q.ParamByName(QStringLiteral("id_cupom")).SetAsFloat(id);
        if (parametros) parametros(q);
        q.ExecSQL();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(falha + erro(e));
    }
}

// Reads one column of the coupon as text. The column name is put into the SQL itself and so has to
// be a name fixed in the code. A coupon that does not exist gives an empty text, which callers
// cannot tell from an empty column.
QString campoCupom(double id, const char* coluna)
{
    data::Query q(pdv());
    q.SQL.Add(QStringLiteral("SELECT %1 FROM NORVA_PDV.CUPOM WHERE ID_CUPOM = :id_cupom").arg(QLatin1String(coluna)));
    q.ParamByName(QStringLiteral("id_cupom")).SetAsFloat(id);
    q.Open();
    return q.IsEmpty() ? QString() : q.Fields(0).AsString();
}

// A reply's date and time in the forms the server writes them; invalid when none fits.
QDateTime leDataHora(const QString& texto)
{
    const QString t = texto.trimmed();
    for (const char* f : {"dd/MM/yyyy hh:mm:ss", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd hh:mm:ss", "dd/MM/yyyy"}) {
        // The text is cut to the length of the format, so a zone or fraction after the seconds
        // does no harm: of 25 characters ending in -03:00 the first 19 are read. The date-only
        // format comes last because it would also fit the start of a full date and time and lose
        // the hours.
        const QDateTime d = QDateTime::fromString(t.left(QString::fromLatin1(f).size()), QString::fromLatin1(f));
        if (d.isValid()) return d;
    }
    return {};
}

// For coupons any form other than 1 counts as contingency, whereas the MDF-e methods look for form
// 2 alone.
bool emContingencia(const TFormaEmissao& f) { return f.codigo != 1; }

}  // namespace

// ---- the coupon's log and situation ----

void TF_eDoc_Gerenciador::RegistrarLogNFCe(const QString& Ocorrencia, ui::ProgressLog* mmFita, double idCupom, ui::Color cor,
                                      bool negrito)
{
    // Lines that belong to no coupon, such as those of the status query, are logged with id 0.
    TCupomPDV(FtipoConexao, fOrigemEnvioNota).registrarLog(Ocorrencia, mmFita, idCupom, cor, negrito);
}

// Writes situation, protocol, date and key in one statement, so a coupon never stands as
// authorised without the rest of its reply.
void TF_eDoc_Gerenciador::setarCupomAutorizado(double idCupom, const TRetornoManager& r)
{
    QDateTime autorizacao = leDataHora(r.dataAutorizacao);
    // An authorised coupon needs a date even when the reply has none that can be read; the clock
    // of this machine then stands in for it.
    if (!autorizacao.isValid()) autorizacao = QDateTime::currentDateTime();
    // A reply without the key keeps the coupon's own.
    atualizaCupom(QStringLiteral("UPDATE NORVA_PDV.CUPOM SET SITUACAO = 'A', NUMERO_PROTOCOLO = :protocolo, "
                                 "DATA_AUTORIZACAO = :data, CHAVE_ACESSO = NVL(:chave, CHAVE_ACESSO) WHERE ID_CUPOM = :id_cupom"),
                  idCupom, QStringLiteral("Ocorreu o seguinte erro ao atualizar a NFCe com autorizada: "), [&](data::Query& q) {
                      q.ParamByName(QStringLiteral("protocolo")).SetAsString(r.protocolo);
                      q.ParamByName(QStringLiteral("data")).SetAsDateTime(autorizacao);
                      // Oracle takes an empty text as NULL, and this is what makes the NVL in the
                      // statement keep the stored key.
                      q.ParamByName(QStringLiteral("chave")).SetAsString(r.chaveAcesso.trimmed());
                  });
}

void TF_eDoc_Gerenciador::setarCupomDenegado(double id)
{
    TCupomPDV::setarSituacao(id, "G", QStringLiteral("Problemas ao setar a situação da NFCe para Denegada!\r"));
}
void TF_eDoc_Gerenciador::setarCupomProcessamento(double id) { TCupomPDV::setarCupomProcessamento(id); }
void TF_eDoc_Gerenciador::setarCupomDigitacao(double id) { TCupomPDV::setarCupomDigitacao(id); }
void TF_eDoc_Gerenciador::setarCupomNaoTransmitido(double id)
{
    TCupomPDV::setarSituacao(id, "B", QStringLiteral("Problemas ao setar a situação da NFCe para Não Transmitido\r"));
}

// Moves the issue date to the moment of sending, but only inside the same month and before
// authorisation. The access key contains the year and month of issue: a coupon of the 31st sent on
// the 1st keeps its date, as otherwise date and key would disagree.
void TF_eDoc_Gerenciador::atualizarDataEmissaoCupom(double id)
{
    data::Query q(pdv());
    q.SQL.Add("UPDATE NORVA_PDV.CUPOM SET DATA_EMISSAO = SYSDATE WHERE ID_CUPOM = :id_cupom AND DATA_AUTORIZACAO IS NULL "
              "AND TO_CHAR(DATA_EMISSAO, 'MM/YYYY') = TO_CHAR(SYSDATE, 'MM/YYYY')");
    q.ParamByName(QStringLiteral("id_cupom")).SetAsFloat(id);
    q.ExecSQL();
}

// Turns the situation in a reply into the coupon's own. Letters outside the chain, C for instance,
// change nothing here; the cancellation is booked by CancelarNFCe.
void TF_eDoc_Gerenciador::aplicarSituacaoCupom(const TRetornoManager& r, ui::ProgressLog* mmFita, TTipoEnvioNFCe TipoEnvio)
{
    const QString s = r.situacao;
    const double id = r.id_documento;
    if (s == QLatin1String("A")) setarCupomAutorizado(id, r);
    else if (s == QLatin1String("G")) {
        // A denied coupon also has a protocol and a date to keep. They are written first together
        // with situation A, and the next call sets G over it; in the reverse order the coupon
        // would end as authorised.
        setarCupomAutorizado(id, r);
        setarCupomDenegado(id);
    } else if (s == QLatin1String("P")) setarCupomProcessamento(id);
    else if (s == QLatin1String("D")) {
        // A rejected document is taken off the server so that the coupon can go again.
        DescartarNFCe(id, r.chaveAcesso, mmFita, TipoEnvio);
        // Reached only when the discard went through: DescartarNFCe raises on a refusal, and the
        // coupon then does not go back to typing while the server still holds the document.
        setarCupomDigitacao(id);
    } else if (s.isEmpty() || s == QLatin1String("R") || s == QLatin1String("ENVIADA") || s == QLatin1String("RECEBIDA")
               || s == QLatin1String("REGISTRADA"))
        setarCupomDigitacao(id);
}

// Checks whether the coupon may be sent ("E", needs situation D) or resolved ("R", needs P);
// another action passes. A coupon that is not found has an empty situation and fails both. Sending
// in a form other than 1 also needs a reason.
bool TF_eDoc_Gerenciador::validarSituacaoCupom(double idCupom, const QString& acao, const TFormaEmissao& forma)
{
    const QString situacao = campoCupom(idCupom, "SITUACAO");
    QString aviso;
    if (acao == QLatin1String("E") && situacao != QLatin1String("D"))
        aviso = QStringLiteral("Atenção! Somente é permitido enviar NFCe em Digitação!\rUtilize o botão resolver caso tenha NFCe em "
                               "Processamento.");
    else if (acao == QLatin1String("R") && situacao != QLatin1String("P"))
        aviso = QStringLiteral("Atenção! Somente é permitido resolver NFCe em Processamento!\rUtilize o botão enviar caso tenha "
                               "NFCe em Digitação.");
    else if (acao == QLatin1String("E") && forma.codigo != 1 && forma.MotivoContingencia.trimmed().isEmpty())
        aviso = QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! ");
    if (aviso.isEmpty()) return true;
    ui::MessageDlg(aviso, ui::MsgDlgType::Warning, ui::mbOK);
    return false;
}

// NEXTVAL uses the number up even if the send fails later, so gaps are normal. NFC-e and NF-e
// count on sequences of their own.
double TF_eDoc_Gerenciador::GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio)
{
    // Each batch a number of its own, for the NF-e of the point of sale too.
    data::Query q(pdv());
    q.SQL.Add(ehNFCe(TipoEnvio) ? "SELECT NORVA_PDV.SQ_NUMERO_LOTE_NFCE.NEXTVAL FROM DUAL"
                                : "SELECT NORVA_PDV.SQ_NUMERO_LOTE_NFE.NEXTVAL FROM DUAL");
    q.Open();
    return q.Fields(0).AsFloat();
}

// ---- the coupon's TX2 text ----

// What each item's ICMS group may carry: the simple regime (CRT 1 and 4) its own ICMS only
// under CSOSN 900 and no FCP of its own; an exemption only the CSTs that have one.
#define ICMS_PROPRIO "(E.REGIME_TRIBUTARIO NOT IN (1, 4) OR I.ICMS_CST = '900')"
#define FCP_PROPRIO "(E.REGIME_TRIBUTARIO NOT IN (1, 4))"
// ICMS_CST holds the origin in its first character under the normal regime, so '040' is compared
// as '40'.
#define DESONERADO \
    "(E.REGIME_TRIBUTARIO NOT IN (1, 4) AND SUBSTR(I.ICMS_CST, 2, 2) IN ('20', '30', '40', '41', '50', '70', '90'))"
// The PIS and COFINS CSTs taxed by rate or otherwise, whose groups carry base, rate and amount.
#define CST_TRIBUTADO                                                                                                   \
    "('01', '02', '49', '50', '51', '52', '53', '54', '55', '56', '60', '61', '62', '63', '64', '65', '66', '67', '70', " \
    "'71', '72', '73', '74', '75', '98', '99')"

// Writes the coupon as TX2 lines in a fixed sequence: header, totals, items, payments, printer and
// e-mail, then SALVAR. The caller sets id_NFCe and TipoEnvio beforehand and gets back the lines
// and the access key. The progress log handed in is not used.
void TF_eDoc_Gerenciador::gerarTx2NFCe(TNFCe& nfce, ui::ProgressLog*)
{
    const double id = nfce.id_NFCe;
    const bool nfceDoc = ehNFCe(nfce.TipoEnvio);

    // The parameters of the point of sale are opened elsewhere; without them the layout version is
    // unknown, and nothing can be built.
    if (!Q_Parametros_NFCe_DBE.Active()) throw data::DataError(QStringLiteral("Atenção! Os parâmetros do PDV não foram carregados."));
    const QString versaoNFCe = Q_Parametros_NFCe_DBE.FieldByName(QStringLiteral("VERSAO_XML_NFCE")).AsString();
    const QString versaoNFe = Q_Parametros_NFCe_DBE.FieldByName(QStringLiteral("VERSAO_XML")).AsString();
    const QString versao = nfceDoc ? versaoNFCe : versaoNFe;
    const QString tipo = nfceDoc ? QStringLiteral("NFCE") : QStringLiteral("NFE");

    // The nature of operation of the largest share of the items.
    QString natureza;
    {
        // Groups the items by nature and takes the group with the highest total: with 80.00 under
        // 5102 and 20.00 under 5405 the text of 5102 is used. It is cut at 60 characters, the
        // longest the layout takes. A coupon without items gives an empty text.
        data::Query n(pdv());
        n.SQL.Add("SELECT I.CODIGO_NATUREZA_OPERACAO || ' ' || NVL(N.DESCRICAO, '') NATUREZA, SUM(I.VALOR_TOTAL) TOTAL "
                  "  FROM NORVA_PDV.CUPOM_ITEM I LEFT JOIN NORVA_PDV.NATUREZA_OPERACAO N "
                  "    ON N.CODIGO_NATUREZA_OPERACAO = I.CODIGO_NATUREZA_OPERACAO "
                  " WHERE I.ID_CUPOM = :id_cupom GROUP BY I.CODIGO_NATUREZA_OPERACAO, N.DESCRICAO ORDER BY 2 DESC");
        n.ParamByName(QStringLiteral("id_cupom")).SetAsFloat(id);
        n.Open();
        natureza = n.IsEmpty() ? QString() : n.Fields(0).AsString().trimmed().left(60);
    }

    // The column aliases are the field names of the TX2, so renaming one changes the document. A
    // CASE without ELSE yields NULL where a field does not apply to the document type or layout
    // version.
    data::Query cab(pdv());
    // C.CPF holds either kind of number: 14 characters go out as CNPJ, 11 as CPF, and eleven zeros
    // mean no customer, which leaves out name and address as well. In environment 2 the customer's
    // name gives way to a fixed notice. Client and sales parameters are joined loosely, but a
    // coupon without company or parameters yields no row.
    cab.SQL.Add(
        "SELECT :PTIPO_ENVIO || C.CHAVE_ACESSO \"ID_A03\", :PVERSAO \"VERSAO_A02\", SUBSTR(C.CHAVE_ACESSO, 1, 2) \"CUF_B02\",\n"
        "       LPAD(NVL(C.CHAVE_SENHA, TO_CHAR(C.ID_CUPOM)), 8, '0') \"CNF_B03\", :NATOP \"NATOP_B04\",\n"
        "       CASE WHEN :PVERSAO = '3.10' THEN '0' END \"INDPAG_B05\",\n"
        "       CASE WHEN :PTIPO_ENVIO = 'NFCE' THEN '65' ELSE '55' END \"MOD_B06\",\n"
        // The point of sale's NF-e goes by its own series and number, not the coupon's.
        "       CASE WHEN :PTIPO_ENVIO = 'NFCE' THEN C.SERIE ELSE NVL(C.SERIE_NFE, V.SERIE_NFE) END \"SERIE_B07\",\n"
        "       CASE WHEN :PTIPO_ENVIO = 'NFCE' THEN C.NUMERO_CUPOM ELSE C.NUMERO_DOCUMENTO END \"NNF_B08\",\n"
        "       CASE WHEN :PTIPO_ENVIO = 'NFCE' OR :PVERSAO IN ('3.10', '4.00')\n"
        "            THEN NORVA_PDV.FORMAT_DATE_NFCE(C.DATA_EMISSAO) END \"DHEMI_B09\",\n"
        "       CASE WHEN :PTIPO_ENVIO <> 'NFCE' AND :PVERSAO NOT IN ('3.10', '4.00')\n"
        "            THEN TO_CHAR(C.DATA_EMISSAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(C.DATA_EMISSAO, 'HH24:MI:SS') END \"DEMI_B09\",\n"
        "       '1' \"TPNF_B11\",\n"
        "       '1' \"IDDEST_B11A\", E.CODIGO_MUNICIPIO \"CMUNFG_B12\",\n"
        "       CASE WHEN :PTIPO_ENVIO = 'NFCE' THEN '4' ELSE '1' END \"TPIMP_B21\", C.TIPO_EMISSAO_NFCE \"TPEMIS_B22\",\n"
        "       SUBSTR(C.CHAVE_ACESSO, 44, 1) \"CDV_B23\", P.IDENTIFICACAO_AMBIENTE_NFCE \"TPAMB_B24\", '1' \"FINNFE_B25\",\n"
        "       '1' \"INDFINAL_B25A\", '1' \"INDPRES_B25B\", TO_CHAR(C.INDICADOR_INTERMEDIADOR) \"indIntermed_b25c\",\n"
        "       '0' \"PROCEMI_B26\", '000' \"VERPROC_B27\",\n"
        "       NORVA_PDV.SO_NUMERO(E.CGC) \"CNPJ_C02\", E.RAZAO_SOCIAL \"XNOME_C03\", E.NOME_FANTASIA \"XFANT_C04\",\n"
        "       E.ENDERECO \"XLGR_C06\", NVL(E.NUMERO, 'SN') \"NRO_C07\", E.COMPLEMENTO \"XCPL_C08\", E.BAIRRO \"XBAIRRO_C09\",\n"
        "       E.CODIGO_MUNICIPIO \"CMUN_C10\", E.MUNICIPIO \"XMUN_C11\", E.UF \"UF_C12\", E.CEP \"CEP_C13\",\n"
        "       '1058' \"CPAIS_C14\", 'BRASIL' \"XPAIS_C15\", NORVA_PDV.SO_NUMERO(E.FONE) \"FONE_C16\",\n"
        "       NORVA_PDV.SO_NUMERO(E.INSCRICAO_ESTADUAL) \"IE_C17\", E.REGIME_TRIBUTARIO \"CRT_C21\",\n"
        "       CASE WHEN LENGTH(C.CPF) = 14 THEN C.CPF END \"CNPJ_E02\",\n"
        "       CASE WHEN LENGTH(C.CPF) = 11 AND C.CPF <> '00000000000' THEN C.CPF END \"CPF_E03\",\n"
        "       CASE WHEN NVL(C.CPF, '00000000000') = '00000000000' THEN NULL\n"
        "            WHEN P.IDENTIFICACAO_AMBIENTE_NFCE = 2 AND :PTIPO_ENVIO = 'NFCE'\n"
        "            THEN 'NFC-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL'\n"
        "            WHEN P.IDENTIFICACAO_AMBIENTE_NFCE = 2 THEN 'NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL'\n"
        "            ELSE CL.RAZAO_SOCIAL END \"XNOME_E04\",\n"
        "       CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN CL.ENDERECO END \"XLGR_E06\",\n"
        "       CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN NVL(CL.NUMERO, 'SN') END \"NRO_E07\",\n"
        "       CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN CL.COMPLEMENTO END \"XCPL_E08\",\n"
        "       CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN CL.BAIRRO END \"XBAIRRO_E09\",\n"
        "       CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN CL.CODIGO_MUNICIPIO END \"CMUN_E10\",\n"
        "       CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN CL.MUNICIPIO END \"XMUN_E11\",\n"
        "       CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN CL.UF END \"UF_E12\",\n"
        "       CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN CL.CEP END \"CEP_E13\",\n"
        "       CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN NORVA_PDV.SO_NUMERO(CL.FONE) END \"FONE_E16\",\n"
        // A consumer's coupon names no state registration: only the point of sale's NF-e does.
        "       CASE WHEN NVL(C.CPF, '00000000000') = '00000000000' THEN NULL\n"
        "            WHEN :PTIPO_ENVIO <> 'NFCE' AND NORVA_PDV.SO_NUMERO(CL.INSCRICAO_ESTADUAL) IS NOT NULL THEN '1'\n"
        "            ELSE '9' END \"INDIEDEST_E16A\",\n"
        "       CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' AND :PTIPO_ENVIO <> 'NFCE'\n"
        "            THEN NORVA_PDV.SO_NUMERO(CL.INSCRICAO_ESTADUAL) END \"IE_E17\",\n"
        "       CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN NORVA_PDV.SO_NUMERO(CL.INSCRICAO_SUFRAMA) END \"ISUF_E18\",\n"
        "       C.OBSERVACAO \"INFCPL_Z03\",\n"
        "       NORVA_PDV.SO_NUMERO(P.RESP_TECNICO_CNPJ) \"CNPJ_ZD02\",\n"
        "       CASE WHEN P.RESP_TECNICO_CNPJ IS NOT NULL THEN P.RESP_TECNICO_CONTATO END \"XCONTATO_ZD04\",\n"
        "       CASE WHEN P.RESP_TECNICO_CNPJ IS NOT NULL THEN P.RESP_TECNICO_EMAIL END \"EMAIL_ZD05\",\n"
        "       CASE WHEN P.RESP_TECNICO_CNPJ IS NOT NULL THEN NORVA_PDV.SO_NUMERO(P.RESP_TECNICO_FONE) END \"FONE_ZD06\",\n"
        "       C.ID_CUPOM \"ID_CUPOM\"\n"
        "  FROM NORVA_PDV.CUPOM C\n"
        "  JOIN NORVA_PDV.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
        "  JOIN NORVA_PDV.PARAMETROS P ON P.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
        "  LEFT JOIN NORVA_PDV.CLIENTE CL ON CL.ID_CLIENTE = C.ID_CLIENTE\n"
        "  LEFT JOIN NORVA_PDV.PARAMETROS_VENDA V ON V.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
        " WHERE C.ID_CUPOM = :P_ID_CUPOM");
    // This value does two jobs: it is the prefix of the document's identifier before the key, and
    // the switch of the CASE branches between coupon and NF-e.
    cab.ParamByName(QStringLiteral("PTIPO_ENVIO")).SetAsString(tipo);
    cab.ParamByName(QStringLiteral("PVERSAO")).SetAsString(versao);
    cab.ParamByName(QStringLiteral("NATOP")).SetAsString(natureza);
    cab.ParamByName(QStringLiteral("P_ID_CUPOM")).SetAsFloat(id);
    cab.Open();
    if (cab.IsEmpty()) throw data::DataError(QStringLiteral("Cupom %1 não encontrado no PDV.").arg(id));
    // The caller needs the key outside the text as well, to look at its emission digit and to ask
    // the server for the result.
    nfce.chave_acesso = campoCupom(id, "CHAVE_ACESSO");

    QStringList tx2{QStringLiteral("INCLUIR")};
    escreverCamposTx2(tx2, cab);

    // The totals are summed from the items under the same exemption, FCP and PIS/COFINS conditions
    // as the item query below. A condition changed on one side alone would make the total differ
    // from the sum of the items it stands for.
    data::Query tot(pdv());
    // A worked VNF_W16: products 100.00, discount 10.00, ST 5.00 and surcharge 2.00, with no
    // exemption, FCP ST or IPI, give 100 - 10 + 5 + 2 = 97.00. Missing amounts count as zero
    // through NVL, since one NULL would otherwise blank that item's whole share of the sum.
    tot.SQL.Add(
        "SELECT CASE WHEN SUM(NVL(I.ICMS_BASE, 0)) = 0 OR (MAX(E.REGIME_TRIBUTARIO) = 1\n"
        "                 AND SUM(CASE WHEN I.ICMS_CST = '900' THEN 1 ELSE 0 END) = 0) THEN '0.00'\n"
        "            ELSE NORVA_PDV.FORMAT_VALOR_NFCE(SUM(NVL(I.ICMS_BASE, 0)), 2) END \"VBC_W03\",\n"
        "       NORVA_PDV.FORMAT_VALOR_NFCE(SUM(NVL(I.ICMS_VALOR, 0)), 2) \"VICMS_W04\",\n"
        "       NORVA_PDV.FORMAT_VALOR_NFCE(SUM(CASE WHEN " DESONERADO " THEN NVL(I.ICMS_VALOR_DESONERADO, 0) ELSE 0 END), 2)"
        " \"vICMSDeson_W04a\",\n"
        "       NORVA_PDV.FORMAT_VALOR_NFCE(SUM(CASE WHEN " FCP_PROPRIO " THEN NVL(I.FCP_VALOR, 0) ELSE 0 END), 2) \"VFCP_W04H\",\n"
        "       NORVA_PDV.FORMAT_VALOR_NFCE(SUM(NVL(I.ICMS_ST_BASE, 0)), 2) \"VBCST_W05\",\n"
        "       NORVA_PDV.FORMAT_VALOR_NFCE(SUM(NVL(I.ICMS_ST_VALOR, 0)), 2) \"VST_W06\",\n"
        "       NORVA_PDV.FORMAT_VALOR_NFCE(SUM(NVL(I.FCP_ST_VALOR, 0)), 2) \"VFCPST_W06A\",\n"
        "       NORVA_PDV.FORMAT_VALOR_NFCE(SUM(NVL(I.FCP_ST_RET_VALOR, 0)), 2) \"VFCPSTRET_W06B\",\n"
        "       NORVA_PDV.FORMAT_VALOR_NFCE(SUM(NVL(I.VALOR_TOTAL, 0)), 2) \"VPROD_W07\",\n"
        "       '0.00' \"VII_W11\",\n"
        "       NORVA_PDV.FORMAT_VALOR_NFCE(SUM(NVL(I.IPI_VALOR, 0)), 2) \"VIPI_W12\",\n"
        // A sale returns no IPI.
        "       '0.00' \"VIPIDEVOL_W12A\",\n"
        "       NORVA_PDV.FORMAT_VALOR_NFCE(SUM(CASE WHEN I.PIS_CST IN " CST_TRIBUTADO " THEN NVL(I.PIS_VALOR, 0) ELSE 0 END), 2)"
        " \"VPIS_W13\",\n"
        "       NORVA_PDV.FORMAT_VALOR_NFCE(SUM(CASE WHEN I.COFINS_CST IN " CST_TRIBUTADO " THEN NVL(I.COFINS_VALOR, 0) ELSE 0 END), 2)"
        " \"VCOFINS_W14\",\n"
        "       NORVA_PDV.FORMAT_VALOR_NFCE(SUM(NVL(I.VALOR_ACRESCIMO, 0)), 2) \"VOUTRO_W15\",\n"
        "       NORVA_PDV.FORMAT_VALOR_NFCE(SUM(NVL(I.VALOR_DESCONTO, 0)), 2) \"VDESC_W10\",\n"
        // The authority's sum: products less discount and exemption, plus ST, FCP ST, other
        // charges and IPI (freight and insurance are zero).
        "       NORVA_PDV.FORMAT_VALOR_NFCE(SUM(NVL(I.VALOR_TOTAL, 0) - NVL(I.VALOR_DESCONTO, 0)\n"
        "           - CASE WHEN " DESONERADO " THEN NVL(I.ICMS_VALOR_DESONERADO, 0) ELSE 0 END + NVL(I.ICMS_ST_VALOR, 0) + NVL(I.FCP_ST_VALOR, 0)\n"
        "           + NVL(I.VALOR_ACRESCIMO, 0) + NVL(I.IPI_VALOR, 0)), 2) \"VNF_W16\",\n"
        "       NORVA_PDV.FORMAT_VALOR_NFCE(SUM(NVL(I.VALOR_TOTAL_TRIBUTOS, 0)), 2) \"vTotTrib_W16a\",\n"
        "       '0.00' \"VFRETE_W08\", '0.00' \"VSEG_W09\", '9' \"MODFRETE_X02\", MAX(C.ID_CUPOM) \"ID_CUPOM\"\n"
        "  FROM NORVA_PDV.CUPOM C\n"
        "  JOIN NORVA_PDV.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
        "  JOIN NORVA_PDV.CUPOM_ITEM I ON I.ID_CUPOM = C.ID_CUPOM\n"
        " WHERE C.ID_CUPOM = :P_ID_CUPOM");
    tot.ParamByName(QStringLiteral("P_ID_CUPOM")).SetAsFloat(id);
    tot.Open();
    if (!tot.IsEmpty()) escreverCamposTx2(tx2, tot);

    // The item number is counted, not stored: it is the number of items whose sequence is not
    // above its own. Sequences 3, 7 and 9 become 1, 2 and 3, so gaps left by removed items do not
    // show.
    data::Query itens(pdv());
    // NCM loses its dots and is filled to eight digits: '0101.21.00' becomes 01012100 and a stored
    // 1012100 the same, while '99' stays as it is. The tax code splits by regime: '060' goes out
    // as CST 60 under the normal regime, '102' whole as CSOSN under the simple one. In environment
    // 2 the description of the first item is replaced by a notice.
    itens.SQL.Add(
        "SELECT (SELECT COUNT(*) FROM NORVA_PDV.CUPOM_ITEM X WHERE X.ID_CUPOM = I.ID_CUPOM\n"
        "           AND X.SEQUENCIAL_INS <= I.SEQUENCIAL_INS) \"NITEM_H02\",\n"
        "       I.CODIGO_PRODUTO \"CPROD_I02\", 'SEM GTIN' \"CEAN_I03\",\n"
        "       CASE WHEN P.IDENTIFICACAO_AMBIENTE_NFCE = 2 AND I.SEQUENCIAL_INS = (SELECT MIN(X.SEQUENCIAL_INS)\n"
        "                 FROM NORVA_PDV.CUPOM_ITEM X WHERE X.ID_CUPOM = I.ID_CUPOM)\n"
        "            THEN 'NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL' ELSE PR.DESCRICAO END \"XPROD_I04\",\n"
        "       CASE WHEN PR.NCM = '99' THEN '99' ELSE LPAD(TRIM(REPLACE(PR.NCM, '.', '')), 8, '0') END \"NCM_I05\",\n"
        "       I.CODIGO_NATUREZA_OPERACAO \"CFOP_I08\", PR.UNIDADE \"UCOM_I09\",\n"
        "       NORVA_PDV.FORMAT_VALOR_NFCE(I.QUANTIDADE, 4) \"QCOM_I10\",\n"
        "       NORVA_PDV.FORMAT_VALOR_NFCE(I.VALOR_UNITARIO, 2) \"VUNCOM_I10A\",\n"
        "       NORVA_PDV.FORMAT_VALOR_NFCE(I.VALOR_TOTAL, 2) \"VPROD_I11\", 'SEM GTIN' \"CEANTRIB_I12\",\n"
        "       PR.UNIDADE \"UTRIB_I13\", NORVA_PDV.FORMAT_VALOR_NFCE(I.QUANTIDADE, 4) \"QTRIB_I14\",\n"
        "       NORVA_PDV.FORMAT_VALOR_NFCE(I.VALOR_UNITARIO, 2) \"VUNTRIB_I14A\",\n"
        "       CASE WHEN NVL(I.VALOR_DESCONTO, 0) > 0 THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.VALOR_DESCONTO, 2) END \"VDESC_I17\",\n"
        "       CASE WHEN NVL(I.VALOR_ACRESCIMO, 0) > 0 THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.VALOR_ACRESCIMO, 2) END \"vOutro_I17a\",\n"
        "       '1' \"INDTOT_I17B\", PR.CEST \"CEST_I05c\",\n"
        "       NORVA_PDV.FORMAT_VALOR_NFCE(NVL(I.VALOR_TOTAL_TRIBUTOS, 0), 2) \"VTOTTRIB_M02\",\n"
        "       CASE WHEN I.ORIGEM = 9 THEN '0' ELSE TO_CHAR(NVL(I.ORIGEM, 0)) END \"ORIG_N11\",\n"
        // The simple regime (CRT 1 and 4) keeps the item's CSOSN, the others its CST after the origin.
        "       CASE WHEN E.REGIME_TRIBUTARIO NOT IN (1, 4) THEN SUBSTR(I.ICMS_CST, 2, 2) END \"CST_N12\",\n"
        "       CASE WHEN E.REGIME_TRIBUTARIO IN (1, 4) THEN I.ICMS_CST END \"CSOSN_N12a\",\n"
        "       CASE WHEN NVL(I.ICMS_BASE, 0) > 0 AND " ICMS_PROPRIO " THEN '3' END \"MODBC_N13\",\n"
        "       CASE WHEN NVL(I.ICMS_BASE, 0) > 0 AND " ICMS_PROPRIO " THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.ICMS_BASE, 2) END \"VBC_N15\",\n"
        "       CASE WHEN NVL(I.ICMS_BASE, 0) > 0 AND " ICMS_PROPRIO " THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.ICMS_ALIQUOTA, 2) END \"PICMS_N16\",\n"
        "       CASE WHEN NVL(I.ICMS_BASE, 0) > 0 AND " ICMS_PROPRIO " THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.ICMS_VALOR, 2) END \"VICMS_N17\",\n"
        // The plain CST 00 carries the FCP without its base.
        "       CASE WHEN NVL(I.FCP_VALOR, 0) > 0 AND " FCP_PROPRIO " AND SUBSTR(I.ICMS_CST, 2, 2) <> '00'\n"
        "            THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.FCP_BASE, 2) END \"vBCFCP_N17a\",\n"
        "       CASE WHEN NVL(I.FCP_VALOR, 0) > 0 AND " FCP_PROPRIO " THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.FCP_ALIQUOTA, 2) END \"pFCP_N17b\",\n"
        "       CASE WHEN NVL(I.FCP_VALOR, 0) > 0 AND " FCP_PROPRIO " THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.FCP_VALOR, 2) END \"vFCP_N17c\",\n"
        "       CASE WHEN NVL(I.ICMS_ST_BASE, 0) > 0 THEN '4' END \"modBCST_N18\",\n"
        "       CASE WHEN NVL(I.ICMS_ST_BASE, 0) > 0 AND NVL(I.ICMS_ST_MVA, 0) > 0\n"
        "            THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.ICMS_ST_MVA, 2) END \"pMVAST_N19\",\n"
        "       CASE WHEN NVL(I.ICMS_ST_BASE, 0) > 0 THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.ICMS_ST_BASE, 2) END \"vBCST_N21\",\n"
        "       CASE WHEN NVL(I.ICMS_ST_BASE, 0) > 0 THEN NORVA_PDV.FORMAT_VALOR_NFCE(NVL(I.ICMS_ST_ALIQUOTA, 0), 2) END \"pICMSST_N22\",\n"
        "       CASE WHEN NVL(I.ICMS_ST_BASE, 0) > 0 THEN NORVA_PDV.FORMAT_VALOR_NFCE(NVL(I.ICMS_ST_VALOR, 0), 2) END \"vICMSST_N23\",\n"
        "       CASE WHEN NVL(I.FCP_ST_VALOR, 0) > 0 THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.FCP_ST_BASE, 2) END \"vBCFCPST_N23a\",\n"
        "       CASE WHEN NVL(I.FCP_ST_VALOR, 0) > 0 THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.FCP_ST_ALIQUOTA, 2) END \"pFCPST_N23b\",\n"
        "       CASE WHEN NVL(I.FCP_ST_VALOR, 0) > 0 THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.FCP_ST_VALOR, 2) END \"vFCPST_N23d\",\n"
        "       CASE WHEN NVL(I.FCP_ST_RET_VALOR, 0) > 0 THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.FCP_ST_RET_BASE, 2) END \"vBCFCPSTRet_N27a\",\n"
        "       CASE WHEN NVL(I.FCP_ST_RET_VALOR, 0) > 0 THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.FCP_ST_RET_ALIQUOTA, 2) END \"pFCPSTRet_N27b\",\n"
        "       CASE WHEN NVL(I.FCP_ST_RET_VALOR, 0) > 0 THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.FCP_ST_RET_VALOR, 2) END \"vFCPSTRet_N27d\",\n"
        "       CASE WHEN NVL(I.ICMS_VALOR_DESONERADO, 0) > 0 AND " DESONERADO "\n"
        "            THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.ICMS_VALOR_DESONERADO, 2) END \"vICMSDeson_N28a\",\n"
        "       CASE WHEN NVL(I.ICMS_VALOR_DESONERADO, 0) > 0 AND " DESONERADO " THEN NVL(I.ICMS_MOTIVO_DESONERACAO, '9') END \"motDesICMS_N28\",\n"
        // The simple regime's credit goes with CSOSN 101 and 201.
        "       CASE WHEN E.REGIME_TRIBUTARIO IN (1, 4) AND I.ICMS_CST IN ('101', '201')\n"
        "            THEN NORVA_PDV.FORMAT_VALOR_NFCE(NVL(I.SN_CREDITO_ALIQUOTA, 0), 2) END \"pCredSN_N29\",\n"
        "       CASE WHEN E.REGIME_TRIBUTARIO IN (1, 4) AND I.ICMS_CST IN ('101', '201')\n"
        "            THEN NORVA_PDV.FORMAT_VALOR_NFCE(NVL(I.SN_CREDITO_VALOR, 0), 2) END \"vCredICMSSN_N30\",\n"
        "       CASE WHEN I.IPI_CST IS NOT NULL THEN NVL(I.IPI_ENQUADRAMENTO, '999') END \"cEnq_O06\",\n"
        "       I.IPI_CST \"CST_O09\",\n"
        "       CASE WHEN I.IPI_CST IN ('00', '49', '50', '99')\n"
        "            THEN NORVA_PDV.FORMAT_VALOR_NFCE(NVL(I.IPI_BASE, 0), 2) END \"vBC_O10\",\n"
        "       CASE WHEN I.IPI_CST IN ('00', '49', '50', '99')\n"
        "            THEN NORVA_PDV.FORMAT_VALOR_NFCE(NVL(I.IPI_ALIQUOTA, 0), 2) END \"pIPI_O13\",\n"
        "       CASE WHEN I.IPI_CST IN ('00', '49', '50', '99')\n"
        "            THEN NORVA_PDV.FORMAT_VALOR_NFCE(NVL(I.IPI_VALOR, 0), 2) END \"vIPI_O14\",\n"
        // PIS and COFINS: the rate groups and the others carry base, rate and amount; the
        // untaxed ones only their CST.
        "       I.PIS_CST \"CST_Q06\",\n"
        "       CASE WHEN I.PIS_CST IN " CST_TRIBUTADO " THEN NORVA_PDV.FORMAT_VALOR_NFCE(NVL(I.PIS_BASE, 0), 2) END \"vBC_Q07\",\n"
        "       CASE WHEN I.PIS_CST IN " CST_TRIBUTADO " THEN NORVA_PDV.FORMAT_VALOR_NFCE(NVL(I.PIS_ALIQUOTA, 0), 4) END \"pPis_Q08\",\n"
        "       CASE WHEN I.PIS_CST IN " CST_TRIBUTADO " THEN NORVA_PDV.FORMAT_VALOR_NFCE(NVL(I.PIS_VALOR, 0), 2) END \"vPIS_Q09\",\n"
        "       I.COFINS_CST \"CST_S06\",\n"
        "       CASE WHEN I.COFINS_CST IN " CST_TRIBUTADO " THEN NORVA_PDV.FORMAT_VALOR_NFCE(NVL(I.COFINS_BASE, 0), 2) END \"vBC_S07\",\n"
        "       CASE WHEN I.COFINS_CST IN " CST_TRIBUTADO " THEN NORVA_PDV.FORMAT_VALOR_NFCE(NVL(I.COFINS_ALIQUOTA, 0), 4) END \"pcofins_S08\",\n"
        "       CASE WHEN I.COFINS_CST IN " CST_TRIBUTADO " THEN NORVA_PDV.FORMAT_VALOR_NFCE(NVL(I.COFINS_VALOR, 0), 2) END \"vcofins_S11\",\n"
        "       I.ID_CUPOM_ITEM \"ID_CUPOM_ITEM\"\n"
        "  FROM NORVA_PDV.CUPOM_ITEM I\n"
        "  JOIN NORVA_PDV.CUPOM C ON C.ID_CUPOM = I.ID_CUPOM\n"
        "  JOIN NORVA_PDV.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
        "  JOIN NORVA_PDV.PARAMETROS P ON P.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
        "  LEFT JOIN NORVA_PDV.PRODUTO PR ON PR.CODIGO_PRODUTO = I.CODIGO_PRODUTO\n"
        " WHERE I.ID_CUPOM = :P_ID_CUPOM ORDER BY I.SEQUENCIAL_INS");
    itens.ParamByName(QStringLiteral("P_ID_CUPOM")).SetAsFloat(id);
    itens.Open();
    // The rows come in the order of SEQUENCIAL_INS, the same that numbers them, so the blocks
    // follow each other as 1, 2, 3. INCLUIRITEM and SALVARITEM must enclose the fields of one
    // item.
    for (itens.First(); !itens.Eof(); itens.Next()) {
        tx2 << QStringLiteral("INCLUIRITEM");
        escreverCamposTx2(tx2, itens);
        tx2 << QStringLiteral("SALVARITEM");
    }

    // A coupon has its payments written in either version, the NF-e of the point of sale only
    // under 4.00. The call has to come after the header is in tx2, because it may take the
    // intermediary line back out of it.
    if (nfceDoc || (versaoNFe == QLatin1String("4.00") && nfce.TipoEnvio == TTipoEnvioNFCe::TeNFE))
        gerarTx2PagamentosNFCe(id, tx2, versaoNFCe);
    // The printer is named in the text only when the print form is E and a printer is set.
    if (nfceDoc && formaImpressaoNFCe == QLatin1String("E") && !impressoraNFCe.trimmed().isEmpty())
        tx2 << QStringLiteral("Impressora=") + impressoraNFCe;
    // Without an address none of these lines is written, so the text itself asks for no e-mail.
    const QString email = campoCupom(id, "EMAIL").trimmed();
    if (!email.isEmpty()) {
        tx2 << QStringLiteral("EmailDestinatario=") + email;
        tx2 << (nfceDoc ? QStringLiteral("Assunto= Você recebeu uma NFC-e!") : QStringLiteral("Assunto= Você recebeu uma NF-e!"));
        tx2 << (nfceDoc ? QStringLiteral("Texto=Segue em anexo o XML e o PDF da NFC-e")
                        : QStringLiteral("Texto=Segue em anexo o XML e o PDF da NF-e"));
        tx2 << QStringLiteral("AnexaPDF=1");
    }
    tx2 << QStringLiteral("SALVAR");
    // Under 3.10 the change goes as a field of its own after SALVAR. In the later layout it
    // travels with the cash payment, as vTroco_YA09.
    if (versao == QLatin1String("3.10")) {
        data::Query extra(pdv());
        extra.SQL.Add("SELECT NORVA_PDV.FORMAT_VALOR_NFCE(NVL(VALOR_TROCO, 0), 2) \"ValorTroco\", ID_CUPOM \"ID_CUPOM\" "
                      "FROM NORVA_PDV.CUPOM WHERE ID_CUPOM = :P_ID_CUPOM");
        extra.ParamByName(QStringLiteral("P_ID_CUPOM")).SetAsFloat(id);
        extra.Open();
        if (!extra.IsEmpty()) escreverCamposTx2(tx2, extra);
    }
    // Handed over at the very end: if a query fails on the way, the caller's NFCe lines are still
    // the ones it came with.
    nfce.NFCe = tx2;
}

#undef CST_TRIBUTADO
#undef DESONERADO
#undef FCP_PROPRIO
#undef ICMS_PROPRIO

// A coupon without a document model, or with a blank code, counts as model 65.
QString TF_eDoc_Gerenciador::obterModeloCupom(double idCupom)
{
    data::Query q(pdv());
    q.SQL.Add("SELECT M.CODIGO FROM NORVA_PDV.CUPOM C JOIN NORVA_PDV.MODELO_DOCUMENTO_EFD M "
              "    ON M.ID_MODELO_DOCUMENTO_EFD = C.ID_MODELO_DOCUMENTO_EFD WHERE C.ID_CUPOM = :id_cupom");
    q.ParamByName(QStringLiteral("id_cupom")).SetAsFloat(idCupom);
    q.Open();
    const QString codigo = q.IsEmpty() ? QString() : q.Fields(0).AsString().trimmed();
    return codigo.isEmpty() ? QStringLiteral("65") : codigo;
}

namespace {

// The card brand by the first pattern the operator's (or administrator's) name matches; "…"
// in a pattern is any text.
QString bandeiraCartaoSql(const QString& nome)
{
    // The order decides: the patterns match anywhere in the name, so HIPERCARD has to stand before
    // HIPER, or each HIPERCARD would get 17 instead of 07. The patterns are in upper case, and the
    // caller passes an expression that is too.
    static const std::pair<const char*, const char*> bandeiras[] = {
        {"VISA", "01"}, {"MASTERCARD", "02"}, {"AMERICAN%EXPRESS", "03"}, {"SOROCRED", "04"}, {"DINERS%CLUB", "05"},
        {"ELO", "06"}, {"HIPERCARD", "07"}, {"AURA", "08"}, {"CABAL", "09"}, {"ALELO", "10"}, {"BANES CARD", "11"},
        {"CALCARD", "12"}, {"CREDZ", "13"}, {"DISCOVER", "14"}, {"GOODCARD", "15"}, {"GREENCARD", "16"},
        {"HIPER", "17"}, {"JCB", "18"}, {"MAIS", "19"}, {"MAXVAN", "20"}, {"POLICARD", "21"},
        {"REDECOMPRAS", "22"}, {"SODEXO", "23"}, {"VALECARD", "24"}, {"VEROCHEQUE", "25"}, {"VR", "26"},
        {"TICKET", "27"}};
    QString s = QStringLiteral("CASE");
    for (const auto& [padrao, codigo] : bandeiras)
        s += QStringLiteral(" WHEN %1 LIKE '%%2%' THEN '%3'").arg(nome, QLatin1String(padrao), QLatin1String(codigo));
    // A name that fits no pattern gets 99, and so does a missing one, since LIKE on NULL is never
    // true.
    return s + QStringLiteral(" ELSE '99' END");
}

}  // namespace

// Appends the payments (part YA) and, if one applies, the intermediary (part YB). It also reads
// and may shorten the header already in tx2, so tx2 has to arrive with its header and before
// SALVAR.
void TF_eDoc_Gerenciador::gerarTx2PagamentosNFCe(double idCupom, QStringList& tx2, const QString& versaoNFCe)
{
    int linhaIntermed = -1;
    QString indicador = indicadorIntermediadorTx2(tx2, &linhaIntermed);
    const QString ambiente = ambientePagamentoTx2();
    const QString modelo = obterModeloCupom(idCupom);
    const double empresa = campoCupom(idCupom, "CODIGO_EMPRESA").toDouble();

    // The intermediary goes only once its technical note is in force.
    const QDateTime vigencia =
        dataVigenciaNotaTecnica(QStringLiteral("2020.006"), modelo, ambiente, 1, empresa, pdv());
    // Three things must hold: the note's date is known, it lies after the start of 2021, and the
    // database server has reached it. The server's clock is used, so a workstation with a wrong
    // date does not change the document.
    if (!(vigencia.isValid() && vigencia > QDateTime(QDate(2021, 1, 1), QTime(0, 0)) &&
          U_NORVA::RetornaDataServidor() >= vigencia)) {
        // The header line and the indicator have to change together. With the indicator at 0 the
        // query below no longer puts the intermediary's CNPJ into the card payments, and part YB
        // is skipped at the end.
        if (linhaIntermed >= 0) tx2.removeAt(linhaIntermed);
        indicador = QStringLiteral("0");
    }

    QString cnpjIntermed, perfil;
    {
        data::Query c;
        c.SQL.Add("SELECT CNPJ_INTERMEDIADOR, IDENTIFICACAO_PERFIL FROM NORVA_PDV.CATEGORIA_PEDIDO "
                  " WHERE SEQUENCIAL_CATEGORIA_PEDIDO = :categoria");
        c.ParamByName(QStringLiteral("categoria")).SetAsString(campoCupom(idCupom, "SEQUENCIAL_CATEGORIA_PEDIDO"));
        c.Open();
        cnpjIntermed = c.FieldByName(QStringLiteral("CNPJ_INTERMEDIADOR")).AsString();
        perfil = c.FieldByName(QStringLiteral("IDENTIFICACAO_PERFIL")).AsString();
    }

    // The card receipts the terminal took and never cancelled, then the receipts typed by hand;
    // a typed receipt carries its card's data only for a card payment form (type 3).
    const QString emVigor = QStringLiteral(
        "SYSDATE >= NORVA_PDV.DATAVIGENCIANOTATECNICA('2020.006', :EMPRESA, :MODELO_DOC, %1, :AMBIENTE)");
    // Decides whether a receipt carries card data: those of the terminal (origin T) do, a typed
    // one only with payment type 3. The CNPJ, the brand and the authorisation number share this
    // test.
    const QString cartao = QStringLiteral("(R.ORIGEM = 'T' OR F.TIPO_PAGAMENTO = 3)");
    data::Query Q_ParteNFCe(pdv());
    // For cash the change is added to the amount: a receipt of 47.00 with 3.00 change goes out as
    // 50.00 paid and 3.00 returned, except in 3.x layouts. A terminal receipt counts if it has a
    // CRT operation and no CNC one; a receipt without origin is taken as typed. All markers are
    // replaced in one arg call, so percent signs inside the brand patterns are not read as
    // markers.
    Q_ParteNFCe.SQL.Add(
        QStringLiteral(
            "SELECT F.CODIGO_FORMA_PGTO_SEFAZ \"tPag_YA02\",\n"
            "       CASE WHEN F.CODIGO_FORMA_PGTO_SEFAZ = '99' AND %1\n"
            "            THEN NVL(C.DESCRICAO_MEIO_PAGAMENTO, F.DESCRICAO) END \"xPag_YA02a\",\n"
            "       NORVA_PDV.FORMAT_VALOR_NFCE(R.VALOR + CASE WHEN F.CODIGO_FORMA_PGTO_SEFAZ = '01'\n"
            "            AND SUBSTR(:PVERSAO_XML, 1, 1) <> '3' THEN NVL(C.VALOR_TROCO, 0) ELSE 0 END, 2) \"vPag_YA03\",\n"
            "       CASE WHEN R.ORIGEM = 'T' THEN '1' WHEN F.CODIGO_FORMA_PGTO_SEFAZ IN ('03', '04') THEN '2' END "
            "\"tpIntegra_YA04a\",\n"
            "       CASE WHEN %2 THEN CASE WHEN :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED\n"
            "                              WHEN %3 THEN NORVA_PDV.SO_NUMERO(O.CPF_CNPJ) END END \"CNPJ_YA05\",\n"
            "       CASE WHEN %3 THEN %4 END \"tBand_YA06\",\n"
            "       CASE WHEN %3 THEN R.AUTORIZACAO END \"cAut_YA07\",\n"
            "       CASE WHEN F.CODIGO_FORMA_PGTO_SEFAZ = '01' AND SUBSTR(:PVERSAO_XML, 1, 1) <> '3'\n"
            "            THEN NORVA_PDV.FORMAT_VALOR_NFCE(NVL(C.VALOR_TROCO, 0), 2) END \"vTroco_YA09\",\n"
            "       R.ID_CUPOM_RECEBIMENTO \"ID_CUPOM_RECEBIMENTO\"\n"
            "  FROM NORVA_PDV.CUPOM_RECEBIMENTO R\n"
            "  JOIN NORVA_PDV.CUPOM C ON C.ID_CUPOM = R.ID_CUPOM\n"
            "  JOIN NORVA_PDV.FORMA_PAGAMENTO F ON F.ID_FORMA_PAGAMENTO = R.ID_FORMA_PAGAMENTO\n"
            "  LEFT JOIN NORVA_PDV.OPERADORA_CARTAO O ON O.ID_OPERADORA_CARTAO = R.ID_OPERADORA_CARTAO\n"
            "  LEFT JOIN NORVA_PDV.ADMINISTRADORA_CARTAO A ON A.ID_ADMINISTRADORA_CARTAO = R.ID_ADMINISTRADORA_CARTAO\n"
            " WHERE R.ID_CUPOM = :P_ID_CUPOM\n"
            "   AND (NVL(R.ORIGEM, 'M') = 'M'\n"
            "        OR (R.ORIGEM = 'T'\n"
            "            AND EXISTS (SELECT 1 FROM NORVA_PDV.TEF_OPERACAO T\n"
            "                         WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO AND T.TIPO_OPERACAO = 'CRT')\n"
            "            AND NOT EXISTS (SELECT 1 FROM NORVA_PDV.TEF_OPERACAO T\n"
            "                             WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO AND T.TIPO_OPERACAO = 'CNC')))\n"
            " ORDER BY CASE WHEN R.ORIGEM = 'T' THEN 0 ELSE 1 END, R.ID_CUPOM_RECEBIMENTO")
            .arg(emVigor.arg(QStringLiteral("1.20")), emVigor.arg(QStringLiteral("1.10")), cartao,
                 bandeiraCartaoSql(QStringLiteral("UPPER(NVL(O.DESCRICAO, A.NOME))"))));
    Q_ParteNFCe.ParamByName(QStringLiteral("P_ID_CUPOM")).SetAsFloat(idCupom);
    Q_ParteNFCe.ParamByName(QStringLiteral("PVERSAO_XML")).SetAsString(versaoNFCe);
    Q_ParteNFCe.ParamByName(QStringLiteral("ENVIOU_B25C")).SetAsString(indicador);
    Q_ParteNFCe.ParamByName(QStringLiteral("CNPJ_INTERMED")).SetAsString(cnpjIntermed);
    Q_ParteNFCe.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(empresa);
    Q_ParteNFCe.ParamByName(QStringLiteral("MODELO_DOC")).SetAsString(modelo);
    Q_ParteNFCe.ParamByName(QStringLiteral("AMBIENTE")).SetAsString(ambiente);
    Q_ParteNFCe.Open();
    // Runs on the opened receipts before the first YA line is written, so a refusal by exception
    // leaves no half-written payment part in tx2.
    recusarCodigosPagamentoAindaInvalidos(Q_ParteNFCe, vigencia, legendaAmbientePagamento(ambiente));

    data::Query Q_Parte_YB;
    abrirParteYB(Q_Parte_YB, indicador, cnpjIntermed, perfil);
    // Starts from First explicitly because the check above was given the same query and may have
    // moved it.
    for (Q_ParteNFCe.First(); !Q_ParteNFCe.Eof(); Q_ParteNFCe.Next()) {
        tx2 << QStringLiteral("INCLUIRPARTE=YA");
        escreverCamposTx2(tx2, Q_ParteNFCe);
        tx2 << QStringLiteral("SALVARPARTE=YA");
    }
    // The indicator is the one left after the date check, so an intermediary named in the header
    // but not yet in force gets no part here.
    if (indicador == QLatin1String("1") && !Q_Parte_YB.IsEmpty()) {
        tx2 << QStringLiteral("INCLUIRPARTE=YB");
        escreverCamposTx2(tx2, Q_Parte_YB);
        tx2 << QStringLiteral("SALVARPARTE=YB");
    }
}

void TF_eDoc_Gerenciador::gravarTx2Cupom(const TNFCe& nfce)
{
    // The text is kept for reference only: a failure to keep it does not stop the send.
    try {
        data::Query q(pdv());
        q.SQL.Add("UPDATE NORVA_PDV.CUPOM SET TXT2 = :txt WHERE ID_CUPOM = :id_cupom");
        // What is stored is the text as it is sent, batch lines included, because the sender puts
        // the whole batch into nfce before this call.
        q.ParamByName(QStringLiteral("txt")).SetAsString(nfce.NFCe.join(QStringLiteral("\r\n")));
        q.ParamByName(QStringLiteral("id_cupom")).SetAsFloat(nfce.id_NFCe);
        q.ExecSQL();
    } catch (const data::Abort&) {
        // An Abort still goes up; the other errors are swallowed by the empty handler below.
        throw;
    } catch (const std::exception&) {
    }
}

// ---- sending and consulting ----

void TF_eDoc_Gerenciador::interpretarRetornoCupom(const QString& chave, const QString& resposta, TRetornoManager& r,
                                             const QString& descricaoFormaEmissao, TTipoEnvioNFCe TipoEnvio, double idCupom)
{
    try {
        // Line breaks at the end are cut off first, or they would stick to the last field of the
        // delimited reply.
        QString linha = resposta;
        while (linha.endsWith(QLatin1Char('\n')) || linha.endsWith(QLatin1Char('\r'))) linha.chop(1);
        lerRetornoConsultaManager(linha, r, idCupom, TipoEnvio);
        // The server may answer without a key, for instance with a bare error. The key asked for
        // is put in, so that the steps after this one have a document to name.
        if (r.chaveAcesso.trimmed().isEmpty()) r.chaveAcesso = chave;
        // Comes last because it works on the reply already read into r and on the raw line
        // together.
        edoc_control::aplicarModoContingencia(linha, descricaoFormaEmissao, edoc_control::TAbaRetorno::NFCe, r);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(QStringLiteral("Atenção! O Zirired aDiz encontrou problemas com esta NFCe! Verifique! \r") + erro(e));
    }
}

void TF_eDoc_Gerenciador::enviarLoteNFCeManager(ui::ProgressLog* mmFita, const TFormaEmissao& forma, TRetornoManager& retorno,
                                           TTipoEnvioNFCe TipoEnvio, double idCupom)
{
    // Sends one coupon and leaves the outcome in retorno. Errors other than an Abort do not leave
    // this method: they are logged and returned as descricaoRetorno, so the caller has to look at
    // that text.
    const bool nfceDoc = ehNFCe(TipoEnvio);
    const QString doc = nomeDocumento(TipoEnvio);
    auto log = [&](const QString& t, ui::Color cor = ui::clBlack, bool negrito = false) {
        RegistrarLogNFCe(t, mmFita, idCupom, cor, negrito);
    };
    if (!nfceDoc) RichProgresso->Clear();
    // The reply starts empty, so nothing of an earlier coupon can be mistaken for this one's. The
    // id is set at once because the writing of the situation goes by it.
    retorno = TRetornoManager{};
    retorno.id_documento = idCupom;
    try {
        // The coupon already has its number and a key made from it, so a server that numbers by
        // itself must not take it. The test stands before the change to processing, and a refusal
        // here leaves the coupon ready to be sent.
        const QString config = getManager(QStringLiteral("/ManagerAPIWeb/%1/modo?GetConfig=1").arg(tipoCaminho(TipoEnvio)));
        for (const QString& l : config.split(QLatin1Char('\n')))
            if (l.trimmed().startsWith(QLatin1String("NumeroAutomatico="), Qt::CaseInsensitive)
                && l.trimmed().section(QLatin1Char('='), 1).trimmed() == QLatin1String("1"))
                throw data::DataError(QStringLiteral("Atenção! Operação não permitida!\r    O ducumento %1 está com numeração\r"
                                                     "      automática ativa no ManagerEdoc.")
                                          .arg(nfceDoc ? QStringLiteral("NFC-e") : QStringLiteral("NF-e")));
        // The batch lines go before the document's own text. The cast to qint64 writes the number
        // in plain digits, where a large double would come out with an exponent.
        QStringList lote{QStringLiteral("Formato=tx2"),
                         QStringLiteral("NumLote=") + QString::number(qint64(GerarNFCeNumeroLote(TipoEnvio)))};
        if (nfceDoc) log(QString());
        log(traco());
        log(QStringLiteral("Início do Envio da %1 a SEFAZ").arg(doc));
        log(QStringLiteral(" "));

        // Set before anything is sent: if the connection breaks and the answer is lost, the coupon
        // stands in P. It then has to be resolved with the server, because validarSituacaoCupom
        // lets only situation D be sent again.
        setarCupomProcessamento(idCupom);
        TNFCe nfce;
        nfce.id_NFCe = idCupom;
        nfce.TipoEnvio = TipoEnvio;
        gerarTx2NFCe(nfce, mmFita);
        lote << nfce.NFCe;
        // Index 34 is the key's 35th digit, the emission form. The test of the size comes first,
        // as a short or empty key has no such position.
        const QString chave = nfce.chave_acesso;
        // A coupon once keyed offline goes back under the server's current mode.
        if (nfceDoc && chave.size() >= 35 && chave.at(34) == QLatin1Char('9') && forma.codigo != 9)
            lote << QStringLiteral("ignorarmodo=true");
        // Puts the batch lines and the optional ignorarmodo into nfce as well, so the stored text
        // is the one posted.
        nfce.NFCe = lote;
        gravarTx2Cupom(nfce);

        log(QStringLiteral("   Enviando arquivo..."));
        log(QStringLiteral("   Aguardando retorno da SEFAZ..."));
        // The answer to the post is kept only to be checked for an error later; the situation is
        // not read from it.
        const QString R = postManager(QStringLiteral("/ManagerAPIWeb/%1/envia").arg(tipoCaminho(TipoEnvio)),
                                      net::formBody({{QStringLiteral("arquivo"), lote.join(QStringLiteral("\r\n"))}}));
        // The outcome is asked for by key, in the field order of kCamposConsultaCupom. With the
        // newest handle first, the first line is the latest attempt if the same key was sent more
        // than once.
        const QString consulta = getManager(edoc_control::TClienteManager::caminho(
            QStringLiteral("/ManagerAPIWeb/%1/consulta").arg(tipoCaminho(TipoEnvio)),
            {{QStringLiteral("Campos"), QString::fromLatin1(kCamposConsultaCupom)},
             {QStringLiteral("Visao"), nfceDoc ? QStringLiteral("TspdNFCe") : QStringLiteral("TspdNFe")},
             {QStringLiteral("Filtro"), QStringLiteral("chave=") + chave},
             {QStringLiteral("Ordem"), QStringLiteral("handle desc")}}));
        const QString primeira = consulta.section(QLatin1Char('\n'), 0, 0);
        // Takes the second field, the key as the server holds it. When the server has no such
        // document the field may be empty, and the coupon's own key is used instead.
        const QString chaveRetorno = primeira.section(delimitador(), 1, 1);
        log(QStringLiteral("   Processando retorno da SEFAZ..."));
        interpretarRetornoCupom(chaveRetorno.isEmpty() ? chave : chaveRetorno, primeira, retorno, forma.descricao, TipoEnvio,
                                idCupom);
        // The raw reply is saved before the situation is applied, so it is on record even if that
        // step fails. If the saving itself fails, its exception skips the situation, and the
        // coupon stays in processing.
        GravarXMLRetornoSefaz(retorno.xmlDestinatario, consulta, idCupom);
        aplicarSituacaoCupom(retorno, mmFita, TipoEnvio);
        // The error checks follow the writing of the situation on purpose: an exception from here
        // goes straight to the handler below, and by then the coupon already shows what the server
        // answered.
        if (retorno.situacao != QLatin1String("A")) {
            if (!nfceDoc) validaException(retorno.descricaoRetorno);
            validaException(R);
        }
        if (retorno.eMailEnviado.trimmed() == QLatin1String("Sim"))
            log(QStringLiteral("   E-mail enviado para: ") + retorno.destinatariosEmail);
        // Replies that mean the server has taken the document without an authorisation yet. Under
        // contingency they are enough to print the coupon; in normal emission the same reply is
        // logged in red.
        const bool registrada = retorno.situacao == QLatin1String("R") || retorno.situacao == QLatin1String("ENVIADA")
                                || retorno.situacao == QLatin1String("REGISTRADA");
        if (retorno.situacao == QLatin1String("A")) {
            log(QStringLiteral("   Autorizado o uso da %1").arg(doc), ui::clGreen, true);
            log(QStringLiteral("   Chave de acesso: %1 - Protocolo: %2").arg(retorno.chaveAcesso.trimmed(), retorno.protocolo.trimmed()),
                ui::clGreen, true);
            ImprimirNFe_NFCeManagerEdoc(QString(), retorno.chaveAcesso, TipoEnvio, QStringLiteral("I"));
        } else if (nfceDoc && emContingencia(forma) && registrada) {
            log(QStringLiteral("   ") + retorno.descricaoRetorno, ui::clGreen, true);
            ImprimirNFe_NFCeManagerEdoc(QString(), retorno.chaveAcesso, TipoEnvio, QStringLiteral("I"));
        } else {
            log(QStringLiteral("   ") + retorno.descricaoRetorno, ui::clRed, true);
        }
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        const QString m = erro(e);
        // Writing the log uses the database as well and may fail for the same reason. That second
        // error is dropped so that the first one still reaches retorno.
        try {
            log(QStringLiteral("   ") + m, ui::clRed, true);
        } catch (const std::exception&) {
        }
        // For the NF-e the half-filled reply is cleared whole, id included; for the coupon the
        // fields read so far stay beside the error text.
        if (!nfceDoc) retorno = TRetornoManager{};
        retorno.descricaoRetorno = m;
        // Recognised by the exception's name inside the message; another failure sets the flag to
        // false.
        exceptionStandBy = m.contains(QLatin1String("EspdManNFCeStandByException"), Qt::CaseInsensitive);
    }
    log(QStringLiteral(" "));
    log(QStringLiteral("Término do Envio da %1 a SEFAZ").arg(doc));
    log(traco());
}

void TF_eDoc_Gerenciador::enviarNFePDV(ui::ProgressLog* mmFita, const TFormaEmissao& forma, TRetornoManager& retorno,
                                       double idCupom)
{
    enviarLoteNFCeManager(mmFita, forma, retorno, TTipoEnvioNFCe::TeNFE, idCupom);
}

// Answers true when the coupon is settled for the operator: authorised, denied, or taken in
// contingency. False covers a refusal by the checks, a failed send and a rejection in normal
// emission.
bool TF_eDoc_Gerenciador::EnviarNFCe(double idCupom, ui::ProgressLog* mmFita, const TFormaEmissao& forma, TTipoEnvioNFCe TipoEnvio)
{
    {
        // Has to come before the sending, because the header reads the form from TIPO_EMISSAO_NFCE
        // and not from forma. A coupon already transmitted keeps its form. The NVL to -1 lets a
        // coupon without a form be updated too, as NULL <> 1 would not be true.
        data::Query q(pdv());
        q.SQL.Add("UPDATE NORVA_PDV.CUPOM SET TIPO_EMISSAO_NFCE = :tipo WHERE ID_CUPOM = :id_cupom "
                  "AND NVL(ID_TRANSMITIDO, 0) = 0 AND NVL(TIPO_EMISSAO_NFCE, -1) <> :tipo");
        q.ParamByName(QStringLiteral("tipo")).SetAsInteger(forma.codigo);
        q.ParamByName(QStringLiteral("id_cupom")).SetAsFloat(idCupom);
        q.ExecSQL();
    }
    // Also before the sending, since the header's issue date is read from the row changed here.
    atualizarDataEmissaoCupom(idCupom);
    if (!validarSituacaoCupom(idCupom, QStringLiteral("E"), forma)) return false;
    if (TipoEnvio != TTipoEnvioNFCe::teNFCE && TipoEnvio != TTipoEnvioNFCe::TeNFE) return false;
    TRetornoManager r;
    if (TipoEnvio == TTipoEnvioNFCe::TeNFE) enviarNFePDV(mmFita, forma, r, idCupom);
    else enviarLoteNFCeManager(mmFita, forma, r, TipoEnvio, idCupom);
    // The sender reports failures as text, so an exception of the server is recognised by that
    // word. This is tested before the contingency rule below: a failed call is false in form 9
    // too.
    if (r.descricaoRetorno.contains(QLatin1String("Exception"))) return false;
    // Read again from the database because the sender stored the situation there. A reply of
    // ENVIADA puts the coupon back in D: with form 9 the result is still true, with form 1 it is
    // false.
    const QString situacao = campoCupom(idCupom, "SITUACAO");
    if (situacao == QLatin1String("A") || situacao == QLatin1String("G")) return true;
    return emContingencia(forma);
}

// Asks the server and logs the answer, then hands it back. This method does not write the coupon's
// situation itself; that is the work of aplicarSituacaoCupom.
TRetornoManager TF_eDoc_Gerenciador::ConsultarNFCe(double id_Cupom, const QString& chave_Acesso, ui::ProgressLog* mmFita,
                                              TTipoEnvioNFCe TipoEnvio)
{
    RegistrarLogNFCe(traco(), mmFita, id_Cupom);
    RegistrarLogNFCe(QStringLiteral("Consultando NFCe..."), mmFita, id_Cupom);
    RegistrarLogNFCe(QStringLiteral("   Aguardando retorno da SEFAZ..."), mmFita, id_Cupom);
    TRetornoManager r;
    consultarDocumentoManager(chave_Acesso, TipoEnvio, r, id_Cupom);
    RegistrarLogNFCe(QStringLiteral("   ") + r.descricaoRetorno, mmFita, id_Cupom);
    RegistrarLogNFCe(QStringLiteral("Término da Consulta."), mmFita, id_Cupom);
    RegistrarLogNFCe(traco(), mmFita, id_Cupom);
    return r;
}

// ---- status, modes, the server's date, the reply XML ----

TStatusNFCe TF_eDoc_Gerenciador::ConsultarStatusNFCe(ui::ProgressLog* mmFita)
{
    try {
        RegistrarLogNFCe(QStringLiteral("Consultando Status do Serviço..."), mmFita, 0);
        const QString resposta = getManager(QStringLiteral("/ManagerAPIWeb/nfce/status"));
        // The reply is read before it is logged, so one that makes the reading fail reaches the
        // caller as an error and not the log.
        const TStatusNFCe st = ValidarStatusNFCe(resposta);
        RegistrarLogNFCe(QStringLiteral("   ") + resposta, mmFita, 0);
        return st;
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // Whatever the type of the failure, callers meet a DataError with the same message; an
        // Abort alone keeps its type.
        throw data::DataError(erro(e));
    }
}

TStatusNFCe TF_eDoc_Gerenciador::ConsultarStatusNFe(ui::ProgressLog* mmFita)
{
    const QString resposta = ConsultarStatusNFeParametros();
    // An expired certificate's text has no status to read: the failure panel shows it.
    TStatusNFCe st;
    // The reply is compared in upper case, so the server's spelling does not matter. For an
    // expired certificate the status goes back as built by default, while the text itself is still
    // logged below.
    if (!resposta.toUpper().contains(QLatin1String("CERTIFICADO VENCIDO EM"))) st = ValidarStatusNFeParametros(resposta);
    RegistrarLogNFCe(QStringLiteral("   ") + resposta, mmFita, 0);
    return st;
}

QString TF_eDoc_Gerenciador::ConsultarStatusNFeParametros()
{
    try {
        const QString resposta = getManager(QStringLiteral("/ManagerAPIWeb/nfe/status"));
        // Lets the text of an expired certificate through as a normal answer, because
        // ConsultarStatusNFe and its callers have to show it. Other error texts raise.
        if (!verificarCertificadoVencido(resposta)) validaException(resposta);
        return resposta;
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(erro(e));
    }
}

// Changes the server's emission mode for NF-e. An empty mode is ignored. A failure ends in a
// message box and does not reach the caller, who cannot tell the two outcomes apart from the call.
void TF_eDoc_Gerenciador::AlterarModoNFeParametros(const QString& modo)
{
    if (modo.isEmpty()) return;
    // The server spells this mode without the hyphen; the messages to the user keep the form with
    // it.
    const QString palavra = modo == QLatin1String("FS-DA") ? QStringLiteral("FSDA") : modo;
    try {
        // A refusal of the server is a failure, not a change.
        validaException(getManager(QStringLiteral("/ManagerAPIWeb/nfe/modo?Modo=") +
                                   QString::fromLatin1(platform::net::percentEncode(palavra))));
        ui::MessageDlg(modo.toUpper() == QLatin1String("NORMAL")
                           ? QStringLiteral("Modo de Emissão alterado com sucesso para ") + modo
                           : QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + modo + QLatin1Char('\r'),
                       ui::MsgDlgType::Information, ui::mbOK);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        ui::MessageDlg(QStringLiteral("Problemas ao alterar Modo!\r") + erro(e), ui::MsgDlgType::Error, ui::mbOK);
    }
}

bool TF_eDoc_Gerenciador::verificarManagerAtivoNFCe()
{
    try {
        // Active means more than reachable: an answer that is itself an error text counts as not
        // active.
        return !validaExceptionSemRetornarExcecao(getManager(QStringLiteral("/ManagerAPIWeb/nfce/modo")));
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception&) {
        // A server that does not answer is not active.
        return false;
    }
}

QString TF_eDoc_Gerenciador::ConsultaFormaEmissaoNFCE() { return getManager(QStringLiteral("/ManagerAPIWeb/nfce/modo?GetConfig=1")); }
QString TF_eDoc_Gerenciador::ConsultaFormaEmissaoNFE() { return getManager(QStringLiteral("/ManagerAPIWeb/nfe/modo?GetConfig=1")); }

void TF_eDoc_Gerenciador::SetarModoManagerNFCe(const QString& modo)
{
    // The form's digit is not what the server expects in each case: 5 goes out as FSDA and 9 as
    // 10, while 1 stays 1.
    QString traduzido;
    if (modo == QLatin1String("1")) traduzido = QStringLiteral("1");
    else if (modo == QLatin1String("5")) traduzido = QStringLiteral("FSDA");
    else if (modo == QLatin1String("9")) traduzido = QStringLiteral("10");
    try {
        getManager(QStringLiteral("/ManagerAPIWeb/nfce/modo?modo=") + traduzido);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        ui::MessageDlg(QStringLiteral("Problemas ao alterar Modo!\r") + erro(e), ui::MsgDlgType::Error, ui::mbOK);
    }
}

QDateTime TF_eDoc_Gerenciador::ServerDate() { return TCupomPDV::ServerDate(); }
QDateTime TF_eDoc_Gerenciador::fDataServidor() { return TCupomPDV::fDataServidor(); }

// Keeps the document's XML and the server's raw answer on the coupon. The XML is freed of its
// CDATA wrapping first; the answer is stored as it came, all its lines included.
void TF_eDoc_Gerenciador::GravarXMLRetornoSefaz(const QString& XMLEnvio_RetornadoSEFAZ, const QString& RetornoSEFAZ, double id_cupom)
{
    try {
        data::Query q(pdv());
        q.SQL.Add("UPDATE NORVA_PDV.CUPOM SET XML_SEFAZ = :xml, RETORNO_SEFAZ = :retorno WHERE ID_CUPOM = :id_cupom");
        q.ParamByName(QStringLiteral("xml")).SetAsString(limparCDataXml(XMLEnvio_RetornadoSEFAZ));
        q.ParamByName(QStringLiteral("retorno")).SetAsString(RetornoSEFAZ);
        q.ParamByName(QStringLiteral("id_cupom")).SetAsFloat(id_cupom);
        q.ExecSQL();
    } catch (const std::exception& e) {
        throw data::DataError(QStringLiteral("Ocorreu o seguinte erro ao gravar o XML de retorno: ") + erro(e));
    }
}

// ---- cancellation, discard, voiding, reprint, e-mail ----

bool TF_eDoc_Gerenciador::existeFechamentoCaixa(double id_cupom) { return TCupomPDV::existeFechamentoCaixa(id_cupom); }

void TF_eDoc_Gerenciador::gravarProtocoloCancelamentoCupom(const QString& chave, const QString& protocolo, double id_cupom)
{
    // With a key given, the row has to match both id and key, so a protocol cannot land on a
    // coupon that has since been given another key. An empty key is NULL to Oracle, and the id
    // alone then decides. No matching row is no error.
    atualizaCupom(QStringLiteral("UPDATE NORVA_PDV.CUPOM SET CANCELAMENTO_PROTOCOLO = :protocolo WHERE ID_CUPOM = :id_cupom "
                                 "AND (:chave IS NULL OR CHAVE_ACESSO = :chave)"),
                  id_cupom, QStringLiteral("Ocorreu o seguinte erro ao atualizar no banco de dados o XML de cancelamento: "),
                  [&](data::Query& q) {
                      q.ParamByName(QStringLiteral("protocolo")).SetAsString(protocolo);
                      q.ParamByName(QStringLiteral("chave")).SetAsString(chave);
                  });
}

// Cancels an authorised coupon: it is booked in the database first, then asked of the server, and
// kept only if the server confirms. The key passed by the caller is ignored in favour of the one
// stored on the coupon. Errors are shown and logged, not thrown, except an Abort.
void TF_eDoc_Gerenciador::CancelarNFCe(double id_Cupom, const QString&, const QString& Justificativa, ui::ProgressLog* mmFita,
                                  const QString& UserName, TTipoEnvioNFCe TipoEnvio)
{
    const QString doc = nomeDocumento(TipoEnvio);
    auto log = [&](const QString& t, ui::Color cor = ui::clBlack, bool negrito = false) {
        RegistrarLogNFCe(t, mmFita, id_Cupom, cor, negrito);
    };
    log(traco());
    log(QStringLiteral("Cancelando ") + doc + QStringLiteral("..."));
    data::Query cupom(pdv());
    cupom.SQL.Add("SELECT CANCELAMENTO_DATA, SITUACAO, CANCELAMENTO_MOTIVO, NUMERO_CUPOM, DATA_EMISSAO, CHAVE_ACESSO, ID_CUPOM "
                  "FROM NORVA_PDV.CUPOM WHERE ID_CUPOM = :P_ID_CUPOM");
    cupom.ParamByName(QStringLiteral("P_ID_CUPOM")).SetAsFloat(id_Cupom);
    cupom.Open();
    if (cupom.FieldByName(QStringLiteral("SITUACAO")).AsString() != QLatin1String("A")) {
        ui::MessageDlg(QStringLiteral("Atenção! Somente é permitido cancelar uma nota fiscal de consumidor eletrônica na situação "
                                      "\"Autorizada\"!"),
                       ui::MsgDlgType::Warning, ui::mbOK);
        log(traco());
        return;
    }
    const QString chave = cupom.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString();
    cupom.Close();
    data::Database* banco = data::Database::find(pdv());
    // The connection is the caller's, so it is looked up by name and must already exist.
    if (!banco) throw data::DataError(QStringLiteral("Atenção! A conexão do PDV não foi informada."));
    // Inside the caller's transaction a refusal takes back only the booking.
    TPassoCupom passo(*banco);
    auto desfaz = [&] { passo.desfaz(); };
    try {
        // Inside the try, so the refusal takes the common way out: undo, message, red line. Once
        // the cash desk is closed the server is not asked at all.
        if (existeFechamentoCaixa(id_Cupom)) throw data::DataError(QStringLiteral("Fechamento de caixa já realizado."));
        // Booked before the server is called: if the database refuses, the authority has received
        // nothing. The other way round, a cancelled document could stand as authorised in the
        // database. The date comes from the database server.
        registrarCancelamentoCupom(fDataServidor().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")), Justificativa, UserName,
                                   id_Cupom, pdv());
        TRetornoManager r;
        cancelarDocumentoManager(chave, Justificativa, r, TipoEnvio, id_Cupom);
        // Saved now because the query that follows reuses r, and the reason of a refusal is in the
        // answer to the cancellation.
        const QString descricao = r.descricaoRetorno;
        if (TipoEnvio == TTipoEnvioNFCe::teNFCE || TipoEnvio == TTipoEnvioNFCe::TeNFE)
            consultarDocumentoManager(chave, TipoEnvio, r, id_Cupom);
        // The document's situation after the query decides, not the answer to the request. A
        // coupon that was already cancelled on the server is thus also accepted here.
        if (r.situacao != QLatin1String("C")) {
            log(QStringLiteral("   ") + descricao, ui::clRed, true);
            desfaz();
        } else {
            // Written before confirma, so the booking and its protocol are kept or taken back
            // together.
            gravarProtocoloCancelamentoCupom(chave, r.protocoloCancelamento, id_Cupom);
            log(QStringLiteral("   Evento Registrado e Vinculado a ") + doc + QStringLiteral("!"), ui::clGreen, true);
            passo.confirma();
        }
    } catch (const data::Abort&) {
        // An Abort is silent, but the booking still has to be undone before it goes on.
        desfaz();
        throw;
    } catch (const std::exception& e) {
        desfaz();
        ui::MessageDlg(QStringLiteral("Ocorreu um erro durante o cancelamento do Cupom! ") + erro(e), ui::MsgDlgType::Error,
                       ui::mbOK);
        log(QStringLiteral("   ") + erro(e), ui::clRed, true);
    }
    log(traco());
}

void TF_eDoc_Gerenciador::registrarCancelamentoCupom(const QString& dataCancelamento, const QString& motivo,
                                                     const QString& usuario, double id_cupom, const QString& banco)
{
    TCupomPDV::registrarCancelamentoCupom(dataCancelamento, motivo, usuario, id_cupom, banco);
}

void TF_eDoc_Gerenciador::DescartarNFCe(double id_cupom, const QString& chave_Acesso, ui::ProgressLog* mmFita, TTipoEnvioNFCe TipoEnvio)
{
    RegistrarLogNFCe(traco(), mmFita, id_cupom);
    RegistrarLogNFCe(QStringLiteral("   Descartando ") + nomeDocumento(TipoEnvio) + QStringLiteral("..."), mmFita, id_cupom);
    QString resposta;
    descartarDocumentoManager(chave_Acesso, TipoEnvio, resposta);
    // The reply is logged before it is checked, so a refused discard can be read in the coupon's
    // log. The exception then leaves without the closing line and, through aplicarSituacaoCupom,
    // stops the return to typing.
    RegistrarLogNFCe(QStringLiteral("   ") + resposta, mmFita, id_cupom);
    validaException(resposta);
    RegistrarLogNFCe(traco(), mmFita, id_cupom);
}

// Voids the numbers from NotaIni to NotaFin of a series. The raw answer is dropped and the parsed
// one returned; MostrarExcecao is passed on and leaves the handling of a failure to the shared
// method.
TRetornoManager TF_eDoc_Gerenciador::InutilizarNFCe(const QString& Serie, const QString& NotaIni, const QString& NotaFin,
                                               const QString& motivo, bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio)
{
    QString resposta;
    TRetornoManager r;
    inutilizarDocumentoManager(Serie, NotaIni, resposta, TipoEnvio, motivo, NotaFin, &r, MostrarExcecao);
    return r;
}

void TF_eDoc_Gerenciador::ImprimirNFCe(const QString& chave_acesso, ui::ProgressLog*)
{
    ImprimirNFe_NFCeManagerEdoc(QString(), chave_acesso, TTipoEnvioNFCe::teNFCE, QStringLiteral("R"));
}

void TF_eDoc_Gerenciador::EnviarEmailNFCe(double idCupom, const QString& Emails, const QString& Chave_Acesso, ui::ProgressLog* mmFita,
                                     TTipoEnvioNFCe TipoEnvio)
{
    // Without an address nothing is sent and nothing is logged.
    if (Emails.isEmpty()) return;
    RegistrarLogNFCe(traco(), mmFita, idCupom);
    RegistrarLogNFCe(QStringLiteral("Enviando e-mail..."), mmFita, idCupom);
    QString resposta, motivo;
    // The failure is held instead of thrown at once, so that the red line and the closing line are
    // written first. An Abort is not held and leaves at once.
    std::exception_ptr falha;
    try {
        enviarEmailDocumentoManager(Emails, Chave_Acesso, resposta, TipoEnvio);
        validaException(resposta);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        falha = std::current_exception();
        motivo = erro(e);
    }
    // The address is named as sent only after a reply that is no error; an error is written
    // in red and then reaches the caller.
    if (falha) {
        // The server's own reply is preferred; when the call broke before one arrived, the
        // exception's text takes its place, so the line is not left blank.
        RegistrarLogNFCe(QStringLiteral("   ") + (resposta.trimmed().isEmpty() ? motivo : resposta), mmFita, idCupom, ui::clRed,
                         true);
    } else {
        RegistrarLogNFCe(QStringLiteral("   ") + resposta, mmFita, idCupom);
        RegistrarLogNFCe(QStringLiteral("   E-mail enviado para: ") + Emails, mmFita, idCupom);
    }
    RegistrarLogNFCe(traco(), mmFita, idCupom);
    // Rethrows the stored exception itself, so the caller still sees its original type and
    // message.
    if (falha) std::rethrow_exception(falha);
}

}  // namespace edoc_manager
