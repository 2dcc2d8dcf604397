// The CF-e SAT client: the station parameters of a coupon and their checks, the coupon's TX2
// text from its tag queries, the send, consultation, cancellation and print requests to the
// station's SAT address, the readers of the SAT's replies and the coupon's bookkeeping.

#include "U_SAT.h"
#include "U_SAT_Retorno.h"

#include "U_eDoc_Gerenciador.h"

#include "platform/net/EnderecoServico.h"
#include "platform/net/HttpClient.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace edoc_manager {

namespace data = platform::data;
namespace net = platform::net;
using U_NORVA::TRetornoManager;

// Set by formularioSat() when it makes the form and cleared by that form's deleter. It owns
// nothing: the form lives as long as some TSAT holds its shared pointer, so code that reads F_SAT
// must test it for null and not keep it beyond the last client.
TF_SAT* F_SAT = nullptr;

namespace {

// The form's queries are given this name once, in the form's constructor, while gravarTX2Cupom and
// atualizarSituacaoCupom ask for it again on each run. The connection name therefore has to be
// settled before the first client is made.
QString pdv() { return QString::fromLatin1(BancoPontoDeVenda); }
// The messages carry accented Portuguese text, so what() is decoded as UTF-8; a Latin-1 reading
// would turn each accented letter into two characters.
QString erro(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Strips line ends from the end of a reply and leaves those inside it alone: "06000\r\n" becomes
// "06000". Blanks at the end stay, which is why the callers still trim before they test for an
// empty reply.
QString semQuebraFinal(QString s)
{
    while (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r'))) s.chop(1);
    return s;
}

// The buyer of a coupon: its rural property's address when it has one, else its client's; the
// city and state of that address's postal code.
const char* const kComprador =
    "SELECT C.ID_CUPOM,\n"
    "       CASE WHEN C.ID_PROPRIEDADE_RURAL IS NULL THEN CL.ENDERECO ELSE PR.ENDERECO END CLI_END,\n"
    "       CASE WHEN C.ID_PROPRIEDADE_RURAL IS NULL THEN CL.NUMERO ELSE PR.NUMERO END CLI_NUMERO,\n"
    "       CASE WHEN C.ID_PROPRIEDADE_RURAL IS NULL THEN CL.BAIRRO ELSE PR.BAIRRO END CLI_BAIRRO,\n"
    "       INITCAP(CI.DESCRICAO) CLI_MUNI, CI.UF CLI_UF, PR.CNPJ CNPJ_PROPRIEDADE, CL.RAZAO_SOCIAL CLI_NOME\n"
    "  FROM NORVA_PDV.CUPOM C\n"
    "  LEFT JOIN NORVA_PDV.CLIENTE CL ON CL.ID_CLIENTE = C.ID_CLIENTE\n"
    "  LEFT JOIN NORVA_PDV.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = C.ID_PROPRIEDADE_RURAL\n"
    "  LEFT JOIN NORVA_PDV.CEP CP ON CP.CEP = CASE WHEN C.ID_PROPRIEDADE_RURAL IS NULL THEN CL.CEP ELSE PR.CEP END\n"
    "  LEFT JOIN NORVA_PDV.CIDADE CI ON CI.ID_CIDADE = CP.ID_CIDADE\n"
    " WHERE C.ID_CUPOM = :P_ID_CUPOM";

// Gives the same text to the coupon query of either connection, so the TSAT constructor can read
// whichever it picks by the same column names. A column added here is there for both.
void parametrosCupom(data::Query& q, const QString& banco)
{
    q.DatabaseName = banco;
    q.SQL.Add("SELECT PD.SEQUENCIAL_PDV, PD.SAT_IP, PD.SAT_PORTA, PD.SAT_SERIE, PD.SAT_VERSAO, PD.SAT_SIGN_AC,");
    q.SQL.Add("       PD.NFCE_IMPRESSORA, PD.FORMA_IMPRESSAO, C.NUMERO_CUPOM, C.CHAVE_ACESSO, C.SITUACAO, C.CRIACAO_USER,");
    q.SQL.Add("       C.TIPO_EMISSAO_NFCE, P.SAT_DELIMITADOR, P.CNPJ_SOFTWARE_HOUSE, PE.SAT_ID_MODELO_DOCUMENTO,");
    // A coupon whose CPF is eleven zeros counts as having no identified buyer (0). Anything else
    // gives 1, a null CPF included, because a comparison with null is not true and falls to the
    // ELSE. The constructor checks the buyer's address on a 1.
    q.SQL.Add("       CASE WHEN C.CPF = '00000000000' THEN 0 ELSE 1 END INFORMADO_CLIENTE,");
    q.SQL.Add("       B.CLI_END, B.CLI_BAIRRO, B.CLI_MUNI, B.CLI_UF");
    q.SQL.Add("  FROM NORVA_PDV.CUPOM C");
    // An inner join: a coupon whose station row is missing gives no row at all and is reported as
    // not found.
    q.SQL.Add("  JOIN NORVA_PDV.PDV PD ON PD.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV");
    // These joins are outer so that a company without parameter rows still returns the coupon. The
    // constructor can then name the parameter that is missing instead of saying that the coupon
    // does not exist.
    q.SQL.Add("  LEFT JOIN NORVA_PDV.PARAMETROS P ON P.CODIGO_EMPRESA = C.CODIGO_EMPRESA");
    q.SQL.Add("  LEFT JOIN NORVA_PDV.PARAMETRO_EMPRESA PE ON PE.CODIGO_EMPRESA = C.CODIGO_EMPRESA");
    // The buyer's select has a :P_ID_CUPOM of its own, so the name stands twice in the finished
    // text and the one value set by the constructor has to serve both places.
    q.SQL.Add(QStringLiteral("  LEFT JOIN (%1) B ON B.ID_CUPOM = C.ID_CUPOM").arg(QLatin1String(kComprador)));
    q.SQL.Add(" WHERE C.ID_CUPOM = :P_ID_CUPOM");
}

// The login the station's server is asked with: settings of the module, never in the code.
QString ajusteSat(const char* ambiente, const char* chave, bool segredo)
{
    // A variable that is set wins even when its value is empty: the file is then not consulted,
    // and cliente() refuses an empty login value. The permission test below does not run either,
    // as nothing is read from the file.
    if (qEnvironmentVariableIsSet(ambiente)) return qEnvironmentVariable(ambiente);
    QString arquivo = qEnvironmentVariable("NORVA_SETTINGS_FILE");
    // applicationDirPath() needs a live application object. Without one, and without
    // NORVA_SETTINGS_FILE, the path stays empty and the setting comes back empty.
    if (arquivo.isEmpty() && QCoreApplication::instance())
        arquivo = QCoreApplication::applicationDirPath() + QStringLiteral("/norva.ini");
    if (arquivo.isEmpty() || !QFileInfo::exists(arquivo)) return {};
    // In an INI file QSettings reads the part before the slash as the section, so "SAT/Cnpj" is
    // the key Cnpj under [SAT].
    const QString valor = QSettings(arquivo, QSettings::IniFormat).value(QStringLiteral("SAT/") + QLatin1String(chave)).toString();
    constexpr QFileDevice::Permissions outros =
        QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // Tested after the read, so that a file holding no password is not refused for its
    // permissions. With Unix modes, 0600 passes and 0640 is refused because of the group's read
    // bit. It throws instead of returning an empty value, so the user learns the real cause and
    // not that the login is unconfigured.
    if (segredo && !valor.isEmpty() && (QFile::permissions(arquivo) & outros))
        throw data::DataError(QStringLiteral("O arquivo de configuração \"%1\" pode ser lido ou alterado por outros usuários; "
                                             "a senha do SAT não é lida dele.")
                                  .arg(arquivo));
    return valor;
}

// One client's data form at a time: made by the first client, freed with the last.
std::shared_ptr<TF_SAT> formularioSat()
{
    // A weak pointer, so that this static does not itself keep the form alive. Once the last
    // client is gone lock() gives null and the next client gets a new form.
    static std::weak_ptr<TF_SAT> atual;
    if (std::shared_ptr<TF_SAT> f = atual.lock()) return f;
    // The deleter replaces a plain delete: it clears F_SAT if it still points to this form, then
    // closes the queries while the form still exists, and frees the form last.
    std::shared_ptr<TF_SAT> f(platform::ui::CreateForm<TF_SAT>(nullptr), [](TF_SAT* p) {
        if (F_SAT == p) F_SAT = nullptr;
        p->fecharConsultas();
        p->Free();
    });
    atual = f;
    F_SAT = f.get();
    return f;
}

}  // namespace

// ---- the data form ----

TF_SAT::TF_SAT(QObject* owner) : Form(owner, QStringLiteral("F_SAT"))
{
    SetCaption(QStringLiteral("SAT"));
    // The query texts are added here once for the life of the form. Clients later just close a
    // query, set its parameter and open it again; another SQL.Add would append to the text.
    parametrosCupom(Q_PDV_CUPOM, pdv());
    parametrosCupom(Q_PDV_CUPOM_DBE, QStringLiteral("Data_Base"));

    Q_PARAMETRO_PDV.DatabaseName = pdv();
    Q_PARAMETRO_PDV.SQL.Add("SELECT SAT_PORTA, SAT_IP, SEQUENCIAL_PDV, NFCE_IMPRESSORA, SAT_SERIE, FORMA_IMPRESSAO");
    Q_PARAMETRO_PDV.SQL.Add("  FROM NORVA_PDV.PDV WHERE SEQUENCIAL_PDV = :P_SEQUENCIAL_PDV");

    // Blank (' ') gives the key with an empty value, null gives no line.
    Q_TagsSAT.DatabaseName = pdv();
    // The quoted aliases become the keys of the text, in this order, and ID_CUPOM stays out
    // because it follows FIM. The buyer's document goes to one of two keys: with no CNPJ on the
    // property, a CPF column of 14 characters is written as CNPJ_E02; one of 11 gives an empty
    // CNPJ_E02 and a CPF_E03 line. A buyer whose state is 'EX' gets the empty CNPJ_E02 and no
    // CPF_E03. When IDENTIFICACAO_AMBIENTE_NFCE is 2, fixed digits replace both CNPJs and the
    // state registration.
    Q_TagsSAT.SQL.Add(QStringLiteral(
        "SELECT TRIM(PD.SAT_VERSAO) \"versaoDadosEnt_A03\",\n"
        "       CASE WHEN P.IDENTIFICACAO_AMBIENTE_NFCE = 2 THEN '22222222222222' ELSE P.CNPJ_SOFTWARE_HOUSE END \"CNPJ_B11\",\n"
        "       TRIM(PD.SAT_SIGN_AC) \"signAC_B12\", LPAD(C.SEQUENCIAL_PDV, 3, '0') \"numeroCaixa_B14\",\n"
        "       CASE WHEN P.IDENTIFICACAO_AMBIENTE_NFCE = 2 THEN '11111111111111'\n"
        "            ELSE LPAD(NORVA_PDV.SO_NUMERO(E.CGC), 14, '0') END \"CNPJ_C02\",\n"
        "       CASE WHEN P.IDENTIFICACAO_AMBIENTE_NFCE = 2 THEN '111111111111'\n"
        "            ELSE NVL(NORVA_PDV.SO_NUMERO(E.INSCRICAO_ESTADUAL), ' ') END \"IE_C12\",\n"
        "       ' ' \"IM_C13\", ' ' \"cRegTribISSQN_C15\", 'N' \"indRatISSQN_C16\",\n"
        "       CASE WHEN B.CNPJ_PROPRIEDADE IS NULL THEN\n"
        "                 CASE WHEN LENGTH(C.CPF) = 14 AND C.CPF <> '00000000000' AND NVL(B.CLI_UF, ' ') <> 'EX'\n"
        "                      THEN C.CPF ELSE ' ' END\n"
        "            WHEN C.CPF IS NOT NULL THEN NORVA_PDV.SO_NUMERO(B.CNPJ_PROPRIEDADE) END \"CNPJ_E02\",\n"
        "       CASE WHEN B.CNPJ_PROPRIEDADE IS NULL AND LENGTH(C.CPF) < 14 AND C.CPF <> '00000000000'\n"
        "                 AND NVL(B.CLI_UF, ' ') <> 'EX' THEN C.CPF END \"CPF_E03\",\n"
        "       B.CLI_NOME \"XNOME_E04\",\n"
        "       CASE WHEN NVL(C.CPF, ' ') <> '00000000000' THEN B.CLI_END END \"xLgr_G02\",\n"
        "       CASE WHEN NVL(C.CPF, ' ') <> '00000000000' THEN NVL(B.CLI_NUMERO, 'S/N') END \"nro_G03\",\n"
        "       NULL \"xCpl_G04\",\n"
        "       CASE WHEN NVL(C.CPF, ' ') <> '00000000000' THEN B.CLI_BAIRRO END \"xBairro_G05\",\n"
        "       CASE WHEN NVL(C.CPF, ' ') <> '00000000000' THEN B.CLI_MUNI END \"xMun_G06\",\n"
        "       CASE WHEN NVL(C.CPF, ' ') <> '00000000000' THEN B.CLI_UF END \"UF_G07\",\n"
        "       CASE WHEN NVL(C.VALOR_APROXIMADO_TRIBUTOS, 0) > 0 THEN NORVA_PDV.FORMAT_VALOR_NFCE(C.VALOR_APROXIMADO_TRIBUTOS, 2)\n"
        "            ELSE NORVA_PDV.FORMAT_VALOR_NFCE(NVL(C.VALOR_TOTAL_TRIBUTOS, 0), 2) END \"vCFeLei12741_W22\",\n"
        "       'FIM' FIM, C.ID_CUPOM\n"
        "  FROM NORVA_PDV.CUPOM C\n"
        "  JOIN NORVA_PDV.PDV PD ON PD.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV\n"
        "  JOIN NORVA_PDV.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
        "  LEFT JOIN NORVA_PDV.PARAMETROS P ON P.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
        "  LEFT JOIN (%1) B ON B.ID_CUPOM = C.ID_CUPOM\n"
        " WHERE C.ID_CUPOM = :P_ID_CUPOM")
                          .arg(QLatin1String(kComprador)));

    // Three lists decide which ICMS lines an item gets. A code in this one gets the origin line;
    // cstN07 holds the same codes less 101, 102, 201, 202, 500 and 900, which go to CSOSN_N10
    // instead. A new code must go here and in just one of those two, and in comAliquota if it
    // carries a rate. For example '020' gives CST_N07=20 and a rate line, '060' gives CST_N07=60
    // and no rate. A code in no list gives no ICMS line.
    const QString icms = QStringLiteral(
        "'000','010','020','030','040','041','050','051','060','070','090','100','101','102','110','120','130','140','141',"
        "'150','151','160','170','190','200','201','202','210','220','230','240','241','250','251','260','270','290','500',"
        "'900'");
    const QString cstN07 = QStringLiteral(
        "'000','010','020','030','040','041','050','051','060','070','090','100','110','120','130','140','141','150','151',"
        "'160','170','190','200','210','220','230','240','241','250','251','260','270','290'");
    const QString comAliquota = QStringLiteral(
        "'000','010','020','051','070','090','100','110','120','151','170','190','200','210','220','251','270','290','900'");
    // The base and rate of PIS and COFINS: CST 01 or 02, or none of the CSTs without them.
    auto contribuicao = [](const char* c, const char* grupo, const char* base, const char* aliquota) {
        // Builds the CST, base and rate columns of one contribution. CST '01' and, say, '49' get
        // base and rate; '04' gets neither; '03' is charged by quantity and has its own columns
        // added after this text. The rate is divided by 100, so 1.65 becomes 0.0165, unlike the
        // ICMS rate, which goes out as stored.
        return QStringLiteral(
                   "       I.%1_CST \"CST_%2\",\n"
                   "       CASE WHEN I.%1_CST IN ('01','02') OR I.%1_CST NOT IN ('01','02','03','04','06','07','08','09')\n"
                   "            THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.%1_BASE, 2) END \"%3\",\n"
                   "       CASE WHEN I.%1_CST IN ('01','02') OR I.%1_CST NOT IN ('01','02','03','04','06','07','08','09')\n"
                   "            THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.%1_ALIQUOTA / 100, 4) END \"%4\",\n")
            .arg(QLatin1String(c), QLatin1String(grupo), QLatin1String(base), QLatin1String(aliquota));
    };
    Q_TagsSatItem.DatabaseName = pdv();
    // The item number is the count of the coupon's items up to this one, so SEQUENCIAL_INS values
    // 3, 7 and 9 give 1, 2 and 3, in step with the ORDER BY. This needs SEQUENCIAL_INS to be
    // unique within a coupon. NCM loses its dots and is padded to eight digits, '101.21.00'
    // becoming '01012100', except '99', which stays as it is. Discount and surcharge each add two
    // columns and give no line when both are zero.
    Q_TagsSatItem.SQL.Add(
        QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM NORVA_PDV.CUPOM_ITEM X WHERE X.ID_CUPOM = I.ID_CUPOM\n"
            "           AND X.SEQUENCIAL_INS <= I.SEQUENCIAL_INS) \"nItem_H02\",\n"
            "       I.CODIGO_PRODUTO \"cProd_I02\", NULL \"cEAN_I03\", PR.DESCRICAO \"xProd_I04\",\n"
            "       CASE WHEN PR.NCM = '99' THEN '99' ELSE LPAD(TRIM(REPLACE(PR.NCM, '.', '')), 8, '0') END \"NCM_I05\",\n"
            "       LPAD(TRIM(REPLACE(PR.CEST, '.', '')), 7, '0') \"CEST_I05C\", I.CODIGO_NATUREZA_OPERACAO \"CFOP_I06\",\n"
            "       PR.UNIDADE \"uCom_I07\", NORVA_PDV.FORMAT_VALOR_NFCE(I.QUANTIDADE, 4) \"qCom_I08\",\n"
            "       NORVA_PDV.FORMAT_VALOR_NFCE(I.VALOR_UNITARIO, 2) \"vUnCom_I09\", 'A' \"indRegra_I11\",\n"
            "       CASE WHEN NVL(I.VALOR_DESCONTO, 0) <> 0 OR NVL(I.VALOR_DESCONTO_VENDA, 0) <> 0\n"
            "            THEN NORVA_PDV.FORMAT_VALOR_NFCE(NVL(I.VALOR_DESCONTO, 0) + NVL(I.VALOR_DESCONTO_VENDA, 0), 2) END "
            "\"vDesc_I12\",\n"
            "       CASE WHEN NVL(I.VALOR_ACRESCIMO, 0) <> 0 OR NVL(I.VALOR_ACRESCIMO_VENDA, 0) <> 0\n"
            "            THEN NORVA_PDV.FORMAT_VALOR_NFCE(NVL(I.VALOR_ACRESCIMO, 0) + NVL(I.VALOR_ACRESCIMO_VENDA, 0), 2) END "
            "\"vOutro_I13\",\n"
            "       CASE WHEN NVL(I.VALOR_APROXIMADO_TRIBUTOS, 0) > 0 THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.VALOR_APROXIMADO_TRIBUTOS, 2)\n"
            "            ELSE NORVA_PDV.FORMAT_VALOR_NFCE(NVL(I.VALOR_TOTAL_TRIBUTOS, 0), 2) END \"VITEM12741_M02\",\n"
            "       CASE WHEN I.ICMS_CST IN (%1) THEN CASE WHEN I.ORIGEM = 9 THEN '0' ELSE TO_CHAR(NVL(I.ORIGEM, 0)) END END "
            "\"Orig_N06\",\n"
            "       CASE WHEN I.ICMS_CST IN (%2) THEN SUBSTR(I.ICMS_CST, 2, 2) END \"CST_N07\",\n"
            "       CASE WHEN I.ICMS_CST IN (%3) THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.ICMS_ALIQUOTA, 2) END \"pICMS_N08\",\n"
            "       CASE WHEN I.ICMS_CST IN ('101','102','201','202','500','900') THEN SUBSTR(I.ICMS_CST, 2, 2) END "
            "\"CSOSN_N10\",\n")
            .arg(icms, cstN07, comAliquota)
        + contribuicao("PIS", "Q07", "vBC_Q08", "pPIS_Q09")
        + QStringLiteral("       CASE WHEN I.PIS_CST = '03' THEN TO_CHAR(I.QUANTIDADE) END \"qBCProd_Q11\",\n"
                         "       CASE WHEN I.PIS_CST = '03' THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.PIS_VALOR, 2) END \"vAliqProd_Q12\",\n")
        + contribuicao("COFINS", "S07", "vBC_S08", "pCOFINS_S09")
        + QStringLiteral(
            "       CASE WHEN I.COFINS_CST = '03' THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.QUANTIDADE, 2) END \"qBCProd_S11\",\n"
            "       CASE WHEN I.COFINS_CST = '03' THEN NORVA_PDV.FORMAT_VALOR_NFCE(I.COFINS_VALOR, 2) END \"vAliqProd_S12\",\n"
            "       NULL \"vDeducISSQN_U02\", NULL \"vAliq_U04\", NULL \"cMunFG_U06\", NULL \"cListServ_U07\",\n"
            "       NULL \"cServTribMun_U08\", NULL \"cNatOp_U09\", NULL \"indIncFisc_U10\", NULL \"infAdProd_V01\",\n"
            "       'FIM' FIM, I.ID_CUPOM_ITEM\n"
            "  FROM NORVA_PDV.CUPOM_ITEM I\n"
            "  LEFT JOIN NORVA_PDV.PRODUTO PR ON PR.CODIGO_PRODUTO = I.CODIGO_PRODUTO\n"
            " WHERE I.ID_CUPOM = :P_ID_CUPOM\n"
            " ORDER BY I.SEQUENCIAL_INS"));

    // Card payments confirmed at the terminal and never cancelled there, the other typed
    // payments, then the cash with the change given.
    auto pagamentos = [](int grupo, const char* valor, const char* condicao) {
        // The group number replaces %1 first; the second arg() call then fills the lowest markers
        // left, %2 with the value and %3 with the condition. GRUPO and ORDEM come after FIM, so
        // they sort the payments without reaching the text.
        return QStringLiteral("SELECT F.CODIGO_FORMA_PGTO_SEFAZ \"cMP_WA03\", NORVA_PDV.FORMAT_VALOR_NFCE(%2, 2) \"vMP_WA04\",\n"
                              "       NULL \"cAdmC_WA05\", 'FIM' FIM, %1 GRUPO, R.ID_CUPOM_RECEBIMENTO ORDEM\n"
                              "  FROM NORVA_PDV.CUPOM_RECEBIMENTO R\n"
                              "  JOIN NORVA_PDV.CUPOM C ON C.ID_CUPOM = R.ID_CUPOM\n"
                              "  JOIN NORVA_PDV.FORMA_PAGAMENTO F ON F.ID_FORMA_PAGAMENTO = R.ID_FORMA_PAGAMENTO\n"
                              " WHERE R.ID_CUPOM = :P_ID_CUPOM AND %3\n")
            .arg(grupo)
            .arg(QLatin1String(valor), QLatin1String(condicao));
    };
    Q_TagsRecebCupom.DatabaseName = pdv();
    // A row belongs to at most one of the three selects, which is why UNION ALL repeats none. A
    // null ORIGEM counts as 'M'. Cash goes out as the amount handed over: a payment of 38 with 12
    // of change is sent as 50. The closing ORDER BY applies to the whole union, not to its last
    // select.
    Q_TagsRecebCupom.SQL.Add(
        pagamentos(1, "R.VALOR",
                   "R.ORIGEM = 'T' AND F.CODIGO_FORMA_PGTO_SEFAZ <> '01'\n"
                   "   AND EXISTS (SELECT 1 FROM NORVA_PDV.TEF_OPERACAO T WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO\n"
                   "                  AND T.TIPO_OPERACAO = 'CRT')\n"
                   "   AND NOT EXISTS (SELECT 1 FROM NORVA_PDV.TEF_OPERACAO T WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO\n"
                   "                      AND T.TIPO_OPERACAO = 'CNC')")
        + QStringLiteral("UNION ALL\n")
        + pagamentos(2, "R.VALOR", "NVL(R.ORIGEM, 'M') = 'M' AND F.CODIGO_FORMA_PGTO_SEFAZ <> '01'")
        + QStringLiteral("UNION ALL\n")
        + pagamentos(3, "R.VALOR + NVL(C.VALOR_TROCO, 0)", "NVL(R.ORIGEM, 'M') = 'M' AND F.CODIGO_FORMA_PGTO_SEFAZ = '01'")
        + QStringLiteral(" ORDER BY GRUPO, ORDEM"));
}

void TF_SAT::fecharConsultas()
{
    // The list has to name every query of the form, because the deleter relies on this method to
    // leave none open before the form is freed.
    for (data::Query* q : {&Q_PDV_CUPOM, &Q_PDV_CUPOM_DBE, &Q_PARAMETRO_PDV, &Q_TagsSAT, &Q_TagsSatItem, &Q_TagsRecebCupom})
        q->Close();
}

QString TF_SAT::ReplaceCaracteres(const QString& value)
{
    // The two strings work as a pair: the letter at a position in com is replaced by the one at
    // the same position in sem, so "Nº" becomes "N." and "ç" becomes "c". They must keep the same
    // length, or sem.at() would be asked for a position it does not have. Characters not found in
    // com pass unchanged.
    static const QString com = QStringLiteral("áçéíóúàèìòùâêîôûãõËÜÁÇÉÍÓÚÀÈÌÒÙÂÊÎÔÛÃÕËÜºª");
    static const QString sem = QStringLiteral("aceiouaeiouaeiouaoeuACEIOUAEIOUAEIOUAOEU..");
    QString s = value;
    for (QChar& c : s) {
        const qsizetype p = com.indexOf(c);
        if (p >= 0) c = sem.at(p);
    }
    return s;
}

void TF_SAT::GerarTags(QStringList& arquivo, data::DataSet& Q_Tags)
{
    // The column order of the select is the line order of the text, so moving a column in a query
    // moves its line.
    for (int i = 0; i < Q_Tags.FieldCount(); ++i) {
        const data::Field& f = Q_Tags.Fields(i);
        // Columns after FIM are there for sorting or identification and must not be sent. A query
        // without a FIM column would put all its non-null columns into the text.
        if (f.FieldName().compare(QLatin1String("FIM"), Qt::CaseInsensitive) == 0) return;
        if (f.IsNull()) continue;
        // Trimming last is what turns the ' ' of the header query into an empty value, such as
        // "IM_C13=". Letters are replaced in the value alone; the key goes out exactly as the
        // alias is written.
        arquivo << f.FieldName() + QLatin1Char('=') + U_NORVA::JuntaLinhas(ReplaceCaracteres(f.AsString())).trimmed();
    }
}

// ---- the client ----

TSAT::TSAT(double id_cupom, TTipoConexao tipoConexao) : form_(formularioSat())
{
    data::Query& q = tipoConexao == TTipoConexao::tcDBE ? form_->Q_PDV_CUPOM : form_->Q_PDV_CUPOM_DBE;
    // The form is shared by all living clients, so the query may still be open on another coupon;
    // it is closed before the parameter changes.
    q.Close();
    q.ParamByName(QStringLiteral("P_ID_CUPOM")).SetAsFloat(id_cupom);
    q.Open();
    // Fifteen digits keep the id whole: with the default six, 1234567 would become "1.23457e+06".
    // This text is the IdIntegracao sent to the server and the filter of the consultation, and it
    // is turned back into a number for the updates.
    FIdCupom = QString::number(id_cupom, 'g', 15);
    if (q.IsEmpty()) throw data::DataError(QStringLiteral("O cupom %1 não foi encontrado.").arg(FIdCupom));
    parametros_ = &q;
    // Values are trimmed, so a parameter holding just blanks counts as missing in the checks
    // below.
    auto campo = [&](const char* nome) { return q.FieldByName(QString::fromLatin1(nome)).AsString().trimmed(); };
    FIpSat = campo("SAT_IP");
    FPortaSat = campo("SAT_PORTA");
    FSerie = campo("SAT_SERIE");
    FSequencialPDV = q.FieldByName(QStringLiteral("SEQUENCIAL_PDV")).AsFloat();
    FNomeImpressora = campo("NFCE_IMPRESSORA");
    FFormaImpressao = campo("FORMA_IMPRESSAO");
    // Taken untrimmed, because blanks around it would be part of the separator. One made of blanks
    // alone is still refused by the check below, which reads the trimmed value.
    FDelimitador = q.FieldByName(QStringLiteral("SAT_DELIMITADOR")).AsString();
    FChave = campo("CHAVE_ACESSO");
    FNumeroCupom = campo("NUMERO_CUPOM");

    // Checked in this order, and the first one missing gives the message. The printer and the
    // serial number are not in the list, so a coupon is accepted without them.
    const std::pair<const char*, const char*> exigidos[] = {
        {"SAT_DELIMITADOR", "O delimitador de campo utilizado na leitura do arquivo de retorno não está configurado na "
                            "norva_pdv.parametros campo sat_delimitador."},
        {"CNPJ_SOFTWARE_HOUSE", "O CNPJ da Software House não está parametrizado."},
        {"SAT_VERSAO", "A versão do SAT utilizado não está parametrizada."},
        {"SAT_ID_MODELO_DOCUMENTO", "O modelo de documento utilizado para o SAT não está parametrizado."},
        {"SAT_SIGN_AC", "A assinatura do SAT não está parametrizada."}};
    // State and city come first because they are found through the postal code, so one bad code
    // leaves both empty and the first message points to it. The house number is not checked: the
    // header query writes S/N when it is missing.
    const std::pair<const char*, const char*> comprador[] = {
        {"CLI_UF", "A UF do cliente não foi informada. Por favor verifique se o CEP do cliente está cadastrado."},
        {"CLI_MUNI", "O município do cliente não foi informado. Por favor verifique se o município está informado no "
                     "cadastro do cliente."},
        {"CLI_BAIRRO", "O bairro do cliente não foi informado. Por favor verifique se o bairro está informado no cadastro "
                       "do cliente."},
        {"CLI_END", "O endereço do cliente não foi informado. Por favor verifique se o endereço está informado no cadastro "
                    "do cliente."}};
    if (FIpSat.isEmpty() || FPortaSat.isEmpty())
        throw data::DataError(
            QStringLiteral("Os parâmetros de comunicação do SAT não estão informados na Tela Parametros de PDV, aba SAT."));
    verificarEndereco();
    for (const auto& [coluna, mensagem] : exigidos)
        if (campo(coluna).isEmpty()) throw data::DataError(QString::fromUtf8(mensagem));
    // The buyer's address is required just for a coupon with an identified buyer; an anonymous
    // sale passes without one.
    if (q.FieldByName(QStringLiteral("INFORMADO_CLIENTE")).AsInteger() == 1)
        for (const auto& [coluna, mensagem] : comprador)
            if (campo(coluna).isEmpty()) throw data::DataError(QString::fromUtf8(mensagem));
}

TSAT::TSAT(double sequencialPDV) : form_(formularioSat())
{
    // Leaves FIdCupom, FDelimitador, FChave and FNumeroCupom empty. The coupon's text, its
    // consultation and its bookkeeping depend on FIdCupom, so they need a client made with the
    // coupon's constructor.
    data::Query& q = form_->Q_PARAMETRO_PDV;
    q.Close();
    q.ParamByName(QStringLiteral("P_SEQUENCIAL_PDV")).SetAsFloat(sequencialPDV);
    q.Open();
    parametros_ = &q;
    auto campo = [&](const char* nome) { return q.FieldByName(QString::fromLatin1(nome)).AsString().trimmed(); };
    FPortaSat = campo("SAT_PORTA");
    FIpSat = campo("SAT_IP");
    FSequencialPDV = q.FieldByName(QStringLiteral("SEQUENCIAL_PDV")).AsFloat();
    FNomeImpressora = campo("NFCE_IMPRESSORA");
    FSerie = campo("SAT_SERIE");
    FFormaImpressao = campo("FORMA_IMPRESSAO");
    if (FIpSat.isEmpty() || FPortaSat.isEmpty())
        throw data::DataError(
            QStringLiteral("Os parâmetros de comunicação do SAT não estão informados na Tela Parametros de PDV, aba SAT."));
    // Must run in either constructor before any request, since cliente() takes the address from
    // FEnderecoSat and not from FIpSat.
    verificarEndereco();
}

// Drops this client's hold on the form; the last client to go frees it together with the query
// parametros_ points to, so a reference from parametros() must not outlive the clients.
TSAT::~TSAT() = default;

void TSAT::verificarEndereco()
{
    // "1" and "true" in any letter case allow plain http; an absent setting or any other text does
    // not.
    const QString permite = ajusteSat("NORVA_SAT_PERMITE_HTTP", "PermiteHttp", false).trimmed();
    const platform::net::EnderecoServico e = platform::net::VerificaEndereco(
        FIpSat, permite == QLatin1String("1") || permite.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
    // Throwing here makes the constructor fail, so a client with a refused address never exists.
    // form_ is already built by then and is released as usual.
    if (!e.aceito()) throw data::DataError(QStringLiteral("Servidor do SAT: ") + e.erro);
    FEnderecoSat = e.url;
    // The port is the station's own column.
    while (FEnderecoSat.endsWith(QLatin1Char('/'))) FEnderecoSat.chop(1);
    FAvisoEndereco = e.aviso.isEmpty() ? QString() : QStringLiteral("Servidor do SAT: ") + e.aviso;
}

// This is the live query of the shared form, not a copy: a later client reading through the same
// query moves it to that client's row. The text and number members were copied and keep this
// client's values.
data::DataSet& TSAT::parametros() const { return *parametros_; }

edoc_control::TClienteManager& TSAT::cliente()
{
    // The login is put together again for each request, so a changed setting takes effect on the
    // next one. It is also needed because the HTTP client belongs to the shared form and may still
    // hold another station's address and delimiter.
    edoc_control::TLoginManager login{FEnderecoSat,
                                      FPortaSat,
                                      ajusteSat("NORVA_SAT_CNPJ", "Cnpj", false),
                                      ajusteSat("NORVA_SAT_GRUPO", "Grupo", false),
                                      ajusteSat("NORVA_SAT_USUARIO", "Usuario", false),
                                      ajusteSat("NORVA_SAT_SENHA", "Senha", true),
                                      FDelimitador};
    // A login value of blanks alone counts as missing. The test comes before configura(), so an
    // incomplete login never reaches the HTTP client.
    for (const QString* v : {&login.cnpj, &login.grupo, &login.usuario, &login.senha})
        if (v->trimmed().isEmpty())
            throw data::DataError(QStringLiteral("O acesso ao servidor do SAT não está configurado (NORVA_SAT_CNPJ, "
                                                 "NORVA_SAT_GRUPO, NORVA_SAT_USUARIO e NORVA_SAT_SENHA)."));
    form_->IdHTTP1.configura(login);
    return form_->IdHTTP1;
}

// ---- the coupon's text ----

void TSAT::GerarTX2Sat(int, TNFCe& rCFe, platform::ui::ProgressLog*, data::DataSet& q_Parametros)
{
    data::Query& tags = form_->Q_TagsSAT;
    try {
        // IdIntegracao comes from this client, while the rows below are read by rCFe.id_NFCe, so
        // the caller must pass the coupon the client was made for. ConsultarCFeSAT later finds the
        // coupon by this same value.
        QStringList tx2{QStringLiteral("Formato=tx2"), QStringLiteral("IdIntegracao=") + FIdCupom, QStringLiteral("INCLUIR")};
        tags.Close();
        tags.ParamByName(QStringLiteral("P_ID_CUPOM")).SetAsFloat(rCFe.id_NFCe);
        tags.Open();
        // The station and company are inner joins in this query, so a coupon lacking either of
        // them also ends here.
        if (tags.IsEmpty())
            throw data::DataError(QStringLiteral("O cupom %1 não foi encontrado.").arg(QString::number(rCFe.id_NFCe, 'g', 15)));
        TF_SAT::GerarTags(tx2, tags);

        // Writes one block per row between an opening and a closing line. The Close at the start
        // also drops a cursor left open by a run that failed halfway. A query without rows adds
        // nothing to the text.
        auto grupos = [&](data::Query& q, const QString& inicio, const QString& fim) {
            q.Close();
            q.ParamByName(QStringLiteral("P_ID_CUPOM")).SetAsFloat(rCFe.id_NFCe);
            q.Open();
            for (q.First(); !q.Eof(); q.Next()) {
                tx2 << inicio;
                TF_SAT::GerarTags(tx2, q);
                tx2 << fim;
            }
            q.Close();
        };
        grupos(form_->Q_TagsSatItem, QStringLiteral("INCLUIRITEM"), QStringLiteral("SALVARITEM"));
        grupos(form_->Q_TagsRecebCupom, QStringLiteral("INCLUIRPARTE=PAGAMENTO"), QStringLiteral("SALVARPARTE=PAGAMENTO"));

        // FindField gives null for a column the caller's data set lacks, so a set without these
        // columns merely omits the printer line. The line is written for print form "E" with a
        // named printer, the case in which ImprimirCFE also leaves the printing to the server.
        const data::Field* forma = q_Parametros.FindField(QStringLiteral("FORMA_IMPRESSAO"));
        const data::Field* impressora = q_Parametros.FindField(QStringLiteral("NFCE_IMPRESSORA"));
        if (forma && impressora && forma->AsString() == QLatin1String("E") && !impressora->AsString().isEmpty())
            tx2 << QStringLiteral("Impressora=") + impressora->AsString();
        tx2 << QStringLiteral("SALVAR");
        // Assigned once the text is complete, so a failure on the way leaves the caller's previous
        // text as it was.
        rCFe.NFCe = tx2;
    } catch (const data::Abort&) {
        tags.Close();
        throw;
    } catch (const std::exception& e) {
        tags.Close();
        throw data::DataError(erro(e));
    }
    tags.Close();
}

void TSAT::gravarTX2Cupom(const QString& tx2)
{
    try {
        // Uses a query of its own, so the form's open queries and the row behind parametros() are
        // not disturbed.
        data::Query q(pdv());
        q.SQL.Add("UPDATE NORVA_PDV.CUPOM SET TXT2 = :txt WHERE ID_CUPOM = :id_cupom");
        q.ParamByName(QStringLiteral("txt")).SetAsString(tx2);
        q.ParamByName(QStringLiteral("id_cupom")).SetAsFloat(FIdCupom.toDouble());
        q.ExecSQL();
    } catch (const std::exception& e) {
        throw data::DataError(QStringLiteral("Erro ao atualizar o TX2!\r") + erro(e));
    }
}

// ---- the requests ----

TRetornoManager TSAT::enviarCFESat(int vExisteCST900, TNFCe& rCFe, data::DataSet& q_Parametros, platform::ui::ProgressLog* mmFita)
{
    TRetornoManager r;
    try {
        // An Abort raised in here or in a later step passes through unchanged; other errors are
        // rethrown as DataError under one common heading. That includes TRegistroNaoEncontrado
        // from the consultation, so callers of this method cannot catch it by its type.
        GerarTX2Sat(vExisteCST900, rCFe, mmFita, q_Parametros);
        const QString tx2 = rCFe.NFCe.join(QStringLiteral("\r\n"));
        // The whole text is the body, encoded in one piece.
        const QString retorno = semQuebraFinal(cliente().post(QStringLiteral("/ManagerAPIWeb/nfce/envia"), net::percentEncode(tx2)));
        // Recorded before the reply is examined, so the coupon keeps the text that was sent even
        // when the SAT rejects it. If the request itself fails, nothing is recorded.
        gravarTX2Cupom(tx2);
        validarExcecaoSAT(retorno);
        if (retorno.trimmed().isEmpty())
            throw data::DataError(QStringLiteral("Problema ao Enviar CFe ao SAT: O retorno não foi preenchido pelo SAT"));
        // The status is compared as text, leading zero included. For any other status the whole
        // reply goes into the message.
        if (lerRetornoEnvioSAT(retorno) != QLatin1String("06000"))
            throw data::DataError(QStringLiteral("Problema ao Enviar CFe ao SAT: ") + retorno);
        // The send reply does not update the coupon row; this consultation does. It also reads
        // FChave again, so the key printed next is the one the consultation returned.
        r = ConsultarCFeSAT();
        ImprimirCFE(FChave);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(QStringLiteral("Ocorreu um erro ao enviar o CF-e ao SAT. Segue abaixo o erro retornado.\r") + erro(e));
    }
    return r;
}

TRetornoManager TSAT::ConsultarCFeSAT()
{
    const QString retorno = semQuebraFinal(cliente().get(edoc_control::TClienteManager::caminho(
        QStringLiteral("/ManagerAPIWeb/nfce/consultaoffline"),
        {{QStringLiteral("consulta"), QStringLiteral("sat")}, {QStringLiteral("filtro"), QStringLiteral("idintegracao=") + FIdCupom}})));
    if (retorno.trimmed().isEmpty())
        throw data::DataError(QStringLiteral("Problema ao Consultar CFe no SAT: O retorno não foi preenchido pelo SAT"));
    // Tested before the general error check so that an unknown coupon gets its own exception type,
    // which a caller can tell apart from a communication or server error.
    if (retorno.contains(QLatin1String("Nenhum registro foi encontrado"), Qt::CaseInsensitive))
        throw TRegistroNaoEncontrado(QStringLiteral("O Cupom Consultado não foi encontrado no SAT."));
    validarExcecaoSAT(retorno);
    lerRetornoConsultaSAT(retorno);
    TRetornoManager r;
    r.id_documento = FIdCupom.toDouble();
    r.numero_documento = FNumeroCupomConsulta;
    r.chaveAcesso = FChave;
    // The return codes "100" and "101" are set here from the SAT's status, not read from the
    // reply. With any other status the state and code stay empty, atualizarSituacaoCupom returns
    // at once and the coupon row is left alone.
    if (FStat == QLatin1String("06000")) {
        r.situacao = QStringLiteral("A");
        r.codigoRetorno = QStringLiteral("100");
        r.descricaoRetorno = QStringLiteral("CF-e emitido nº %1, chave %2.").arg(FNumeroCupomConsulta.trimmed(), FChave.trimmed());
    } else if (FStat == QLatin1String("07000")) {
        r.situacao = QStringLiteral("C");
        r.codigoRetorno = QStringLiteral("101");
        r.descricaoRetorno = QStringLiteral("CF-e cancelado nº %1, chave %2.").arg(FNumeroCupomConsulta.trimmed(), FChave.trimmed());
    }
    atualizarSituacaoCupom(r.situacao);
    return r;
}

TRetornoManager TSAT::CancelarCFESAT(const QString& Chave_Acesso, const QString&)
{
    const QString retorno = semQuebraFinal(
        cliente().post(QStringLiteral("/ManagerAPIWeb/nfce/cancela"), net::formBody({{QStringLiteral("chavenota"), Chave_Acesso}})));
    // A reply the server marks as an error throws here. A cancellation that was answered but not
    // accepted does not throw: it comes back with an empty state and the status in the
    // description, so the caller must look at situacao.
    validarExcecaoSAT(retorno);
    lerRetornoCancelamentoSAT(retorno);
    TRetornoManager r;
    r.id_documento = FIdCupom.toDouble();
    // The coupon row is not changed here, neither on success nor on refusal; in this class the
    // state "C" is written by ConsultarCFeSAT.
    if (FStat == QLatin1String("07000")) {
        r.situacao = QStringLiteral("C");
        r.descricaoRetorno = FDescricao;
    } else {
        r.descricaoRetorno = QStringLiteral("\r Problema ao Cancelar CFe pelo SAT. \r") + FStat + QStringLiteral(": ") + FDescricao;
    }
    return r;
}

QString TSAT::ImprimirCFE(const QString& chaveAcesso)
{
    using edoc_control::TClienteManager;
    try {
        edoc_control::TClienteManager& http = cliente();
        const QString imprime = QStringLiteral("/ManagerAPIWeb/nfce/imprime");
        // Any print form but "E", an empty one included, prints on this computer: the server
        // answers with the address of a PDF, which is downloaded to the temporary directory and
        // printed. The return value is then that address, not a print confirmation.
        if (FFormaImpressao != QLatin1String("E")) {
            // The PDF the reply names is fetched only from the station's own server.
            const QString endereco = http.get(TClienteManager::caminho(imprime, {{QStringLiteral("ChaveNota"), chaveAcesso},
                                                                                  {QStringLiteral("Url"), QStringLiteral("1")},
                                                                                  {QStringLiteral("ModoImpressao"), QStringLiteral("PDF")}}));
            U_NORVA::ImprimeArquivo(http.baixaPdf(endereco.trimmed(), chaveAcesso, TF_eDoc_Gerenciador::GetNomeDiretorioTemp()));
            return endereco;
        }
        edoc_control::CamposManager c{{QStringLiteral("ChaveNota"), chaveAcesso},
                                      {QStringLiteral("Url"), QStringLiteral("0")},
                                      {QStringLiteral("ModoImpressao"), QStringLiteral("impressora")}};
        // The printer parameter is left out altogether when the station names none, instead of
        // being sent empty.
        if (!FNomeImpressora.isEmpty()) c.append({QStringLiteral("Impressora"), FNomeImpressora});
        c.append({QStringLiteral("quantidade"), QStringLiteral("1")});
        return http.get(TClienteManager::caminho(imprime, c));
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(erro(e));
    }
}

// ---- the replies ----

QString TSAT::lerRetornoEnvioSAT(const QString& retorno)
{
    // The key is replaced by the one in the reply, whatever the status, so after a rejected send
    // FChave no longer holds the key read from the coupon.
    const TRetornoSAT r = LerRetornoSAT(retorno, FDelimitador, TOperacaoSAT::Envio);
    FChave = r.chave;
    FProtocolo = r.protocolo;
    FStat = r.stat;
    FDescricao = r.descricao;
    return FStat;
}

QString TSAT::lerRetornoCancelamentoSAT(const QString& retorno)
{
    // FChave is not touched, so chave() still gives the key known before the cancellation,
    // whatever key was passed in for it.
    const TRetornoSAT r = LerRetornoSAT(retorno, FDelimitador, TOperacaoSAT::Cancelamento);
    FProtocolo = r.protocolo;
    FStat = r.stat;
    FDescricao = r.descricao;
    return FStat;
}

QString TSAT::lerRetornoConsultaSAT(const QString& retorno)
{
    // The number goes to both members: FNumeroCupomConsulta feeds the coupon row, FNumeroCupom is
    // what numeroCupom() shows. FProtocolo is left alone, so protocolo() still gives the value of
    // the last send or cancellation.
    const TRetornoSAT r = LerRetornoSAT(retorno, FDelimitador, TOperacaoSAT::Consulta);
    FChave = r.chave;
    FStat = r.stat;
    FDataEmissao = r.dataEmissao;
    FHoraEmissao = r.horaEmissao;
    FNumeroCupomConsulta = r.numeroCupom;
    FNumeroCupom = FNumeroCupomConsulta;
    FDescricao = r.descricao;
    return FStat;
}

void TSAT::validarExcecaoSAT(const QString& retorno)
{
    // Returns silently when erroManager finds no error. It does not test for an empty reply, so
    // the callers that need one filled check that themselves.
    if (const auto e = edoc_control::erroManager(retorno, FDelimitador)) throw data::DataError(QLatin1Char(' ') + e->mensagem);
}

void TSAT::atualizarSituacaoCupom(const QString& situacao)
{
    // An empty state means the SAT gave neither an issued nor a cancelled status, and must not
    // overwrite the one already recorded.
    if (situacao.isEmpty()) return;
    try {
        data::Query q(pdv());
        q.SQL.Add(" begin ");
        q.SQL.Add("   update norva_pdv.cupom c ");
        q.SQL.Add("      set c.situacao = :situacao, ");
        q.SQL.Add("          c.chave_acesso = :chave, ");
        q.SQL.Add("          c.numero_documento = :numero, ");
        q.SQL.Add("          c.serie_nfe = :serie, ");
        // The authorisation date is written for state 'A' alone, and nvl keeps a date already
        // there, so a cancellation does not replace it.
        q.SQL.Add("          c.data_autorizacao = case when :situacao = 'A' ");
        q.SQL.Add("                                    then nvl(c.data_autorizacao, to_date(:emissao, 'DD/MM/YYYY HH24:MI:SS')) ");
        q.SQL.Add("                                    else c.data_autorizacao end ");
        q.SQL.Add("    where c.id_cupom = :id_cupom ");
        // A row already in this state is skipped, so repeating a consultation changes nothing, not
        // even the key or number. The nvl matters for a coupon without a state: null <> 'A' is not
        // true and the row would never be updated. No matching row is not an error.
        q.SQL.Add("      and nvl(c.situacao, ' ') <> :situacao; ");
        q.SQL.Add(" end; ");
        q.ParamByName(QStringLiteral("situacao")).SetAsString(situacao);
        q.ParamByName(QStringLiteral("chave")).SetAsString(FChave);
        q.ParamByName(QStringLiteral("numero")).SetAsString(FNumeroCupomConsulta);
        q.ParamByName(QStringLiteral("serie")).SetAsString(FSerie);
        // The date and time parts joined by one blank must match the 'DD/MM/YYYY HH24:MI:SS' mask
        // of the statement; otherwise Oracle rejects the conversion and the update fails.
        q.ParamByName(QStringLiteral("emissao")).SetAsString(FDataEmissao + QLatin1Char(' ') + FHoraEmissao);
        q.ParamByName(QStringLiteral("id_cupom")).SetAsFloat(FIdCupom.toDouble());
        q.ExecSQL();
    } catch (const std::exception& e) {
        throw data::DataError(QStringLiteral("Falha ao atualizar o cupom! ") + erro(e));
    }
}

}  // namespace edoc_manager
