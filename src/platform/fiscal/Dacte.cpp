/*
 * Turns the XML of an authorised CT-e or CT-e OS into a printable Document, which is then exported
 * to PDF, printed or previewed. The work runs in two stages: lerConhecimento copies what the form
 * needs out of the XML into a flat Conhecimento, and Layout draws that onto pages without touching
 * the XML again. Layout lays the first page out from both ends, leaving the document list the
 * space in between, then adds pages until both the list and the observations are finished. Sheet
 * numbers are filled in last, once the page count is known. The three TspdCTe entry points share
 * this path through MontarDacte.
 */
#include "platform/fiscal/Dacte.h"

#include "platform/fiscal/Code128.h"
#include "platform/fiscal/Danfe.h"
#include "platform/fiscal/DocumentoAuxiliar.h"
#include "platform/report/TextMetrics.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace platform::fiscal {
namespace {

using platform::report::Document;
using platform::report::ReportFont;
using platform::report::TextItem;
using platform::report::TextMetrics;
using namespace platform::fiscal::auxiliar;

// The drawing area runs from x = 5 to 5 + 200 = 205 and from y = 5 down to 292. The widths written
// out in the blocks below are chosen to add up to kLarg, so changing it means revisiting those
// literal widths and offsets too.
constexpr double kEsq = 5, kLarg = 200, kTopo = 5, kBase = 292;
constexpr double kLinha = Pagina::kAlturaCampo;

const Nome kModais[] = {{"01", "RODOVIÁRIO"}, {"02", "AÉREO"},       {"03", "AQUAVIÁRIO"},
                        {"04", "FERROVIÁRIO"}, {"05", "DUTOVIÁRIO"}, {"06", "MULTIMODAL"}};
const Nome kTiposCte[] = {{"0", "NORMAL"}, {"1", "COMPLEMENTO DE VALORES"}, {"2", "ANULAÇÃO"}, {"3", "SUBSTITUTO"}};
// The codes jump from 4 to 6, so an entry has to be found through its code and not through its
// position in the table.
const Nome kTiposServico[] = {{"0", "NORMAL"}, {"1", "SUBCONTRATAÇÃO"}, {"2", "REDESPACHO"},
                              {"3", "REDESPACHO INTERMEDIÁRIO"}, {"4", "SERVIÇO VINCULADO A MULTIMODAL"},
                              {"6", "TRANSPORTE DE PESSOAS"}, {"7", "TRANSPORTE DE VALORES"}, {"8", "EXCESSO DE BAGAGEM"}};
const Nome kUnidades[] = {{"00", "M3"}, {"01", "KG"}, {"02", "TON"}, {"03", "UNIDADE"}, {"04", "LITROS"}, {"05", "MMBTU"}};
// The modals' own codes.
const Nome kClassesTarifa[] = {{"M", "M - TARIFA MÍNIMA"}, {"G", "G - TARIFA GERAL"}, {"E", "E - TARIFA ESPECÍFICA"}};
const Nome kDirecoes[] = {{"N", "NORTE"}, {"L", "LESTE"}, {"S", "SUL"}, {"O", "OESTE"}};
const Nome kTrafegos[] = {{"0", "PRÓPRIO"}, {"1", "MÚTUO"}, {"2", "RODOFERROVIÁRIO"}, {"3", "RODOVIÁRIO"}};
const Nome kFerrovias[] = {{"1", "FERROVIA DE ORIGEM"}, {"2", "FERROVIA DE DESTINO"}};
const Nome kNegociavel[] = {{"0", "NÃO NEGOCIÁVEL"}, {"1", "NEGOCIÁVEL"}};
const Nome kFretamentos[] = {{"1", "EVENTUAL"}, {"2", "CONTÍNUO"}};
const Nome kResponsaveisSeguroOs[] = {{"4", "EMITENTE DO CT-E OS"}, {"5", "TOMADOR DO SERVIÇO"}};
const Nome kSituacoesIcms[] = {
    {"00", "00 - TRIBUTAÇÃO NORMAL DO ICMS"}, {"20", "20 - TRIBUTAÇÃO COM BC REDUZIDA DO ICMS"},
    {"40", "40 - ICMS ISENÇÃO"}, {"41", "41 - ICMS NÃO TRIBUTADA"}, {"51", "51 - ICMS DIFERIDO"},
    {"60", "60 - ICMS COBRADO POR SUBSTITUIÇÃO TRIBUTÁRIA"}, {"90", "90 - ICMS OUTROS"}};

// presente tells a group that is missing from the XML from one that is there with blank fields. A
// default Parte counts as missing, and parte() then draws its box with the heading alone.
struct Parte {
    QString nome, doc, ie, fone;
    Endereco end;
    bool presente = false;
};

// The address element has a different name for each party (enderReme, enderDest and so on), so the
// caller passes that name in. A null node gives back a default Parte with presente false, which
// lets callers pass the result of filho() without checking it first.
Parte lerParte(const xmlNode* n, const char* endereco)
{
    Parte p;
    if (!n) return p;
    p.presente = true;
    p.nome = texto(n, "xNome");
    p.doc = documento(n);
    p.ie = texto(n, "IE");
    p.fone = texto(n, "fone");
    p.end = lerEndereco(filho(n, endereco));
    // The party's own phone takes precedence; the one inside the address fills in when the party
    // has none.
    if (p.fone.isEmpty()) p.fone = p.end.fone;
    return p;
}

struct Quantidade { QString medida, unidade, valor; };
struct Componente { QString nome, valor; };
struct Seguro { QString responsavel, seguradora, apolice; };
// emitenteOuChave depends on the kind of document: the access key for an NF-e or BP-e, the
// sender's formatted CNPJ/CPF for infNF and infOutros, and the issue date with the value for the
// other documents of a CT-e OS. The heading that documentos() prints over this column has to cover
// these cases.
struct Documento { QString tipo, emitenteOuChave, serieNumero; };

using Campo = Pagina::Campo;
using LinhaModal = std::vector<Campo>;

// Amounts and dates mostly stay here as the XML's text and are formatted while drawing, whereas
// fields such as situacaoIcms, inicio, percurso and the modal's rows are already in display form.
// The struct owns its strings and keeps no XML nodes, so it stays valid after the parsed document
// is gone.
struct Conhecimento {
    bool os = false;   // CT-e OS (model 67): a service with its taker, no cargo or parties
    QString modelo;
    QString descServico, qServico, percurso;
    std::vector<Seguro> seguros;               // a CT-e OS's insurance of the trip
    QString chaveSubstituida, alteraTomador;   // a substitute CT-e OS: the key it replaces
    std::vector<LinhaModal> linhasModal;   // the modal's own fields, rows of labelled fields
    QString chave, numero, serie, modal, tpCTe, tpServ, cfop, natOp, dhEmi, tpAmb;
    QString inicio, termino;
    QString emitNome, emitDoc, emitIE;
    Endereco emitEnd;
    Parte rem, dest, exped, receb, toma;
    QString papelTomador;
    QString proPred, xOutCat, vCarga;
    std::vector<Quantidade> quantidades;
    std::vector<Componente> componentes;
    QString vTPrest, vRec;
    QString situacaoIcms, vBC, pICMS, vICMS, pRedBC, vICMSST;
    std::vector<Documento> documentos;
    QString observacoes, fisco, rntrc, qrCode;
    QString nProt, dhRecbto;
};

// The ICMS group of the CT-e: ICMS00, ICMS20, ICMS45, ICMS60, ICMS90, ICMSOutraUF or ICMSSN.
void lerIcms(const xmlNode* imp, Conhecimento& c)
{
    // The tax data sits one level down, in a child of ICMS whose element name says which group
    // applies, so that name picks the fields to read. With no such child the fields stay empty.
    const xmlNode* g = primeiroElemento(filho(imp, "ICMS"));
    if (!g) return;
    const QString grupo = QString::fromUtf8(reinterpret_cast<const char*>(g->name));
    // This group's fields carry the suffix OutraUF, so the generic names read further down would
    // not find them. The early return keeps those reads from overwriting what was set here.
    if (grupo == QLatin1String("ICMSOutraUF")) {
        c.situacaoIcms = QStringLiteral("90 - ICMS DEVIDO À UF DE ORIGEM DA PRESTAÇÃO");
        c.vBC = texto(g, "vBCOutraUF");
        c.pICMS = texto(g, "pICMSOutraUF");
        c.vICMS = texto(g, "vICMSOutraUF");
        c.pRedBC = texto(g, "pRedBCOutraUF");
        return;
    }
    if (grupo == QLatin1String("ICMSSN")) {
        c.situacaoIcms = QStringLiteral("SIMPLES NACIONAL");
        return;
    }
    c.situacaoIcms = nomeDe(kSituacoesIcms, texto(g, "CST"));
    c.vBC = texto(g, "vBC");
    c.pICMS = texto(g, "pICMS");
    c.vICMS = texto(g, "vICMS");
    c.pRedBC = texto(g, "pRedBC");
    // ICMS60 carries retained tax under names of its own. The base and the rate read just above
    // are replaced by the retained ones, while the amount goes to vICMSST and so prints in the
    // ICMS ST column instead of VALOR DO ICMS.
    if (grupo == QLatin1String("ICMS60")) {
        c.vBC = texto(g, "vBCSTRet");
        c.pICMS = texto(g, "pICMSSTRet");
        c.vICMSST = texto(g, "vICMSSTRet");
    }
}

// Walks the children directly instead of collecting them by name, so documents of different kinds
// keep the order they have in the XML. c.rem has to be filled before this runs, because infNF and
// infOutros entries show the sender's CNPJ/CPF. A null infDoc adds nothing.
void lerDocumentos(const xmlNode* infDoc, Conhecimento& c)
{
    for (const xmlNode* d = infDoc ? infDoc->children : nullptr; d; d = d->next) {
        // Line breaks and indentation between the elements appear as text nodes in libxml2's child
        // list and are passed over here.
        if (d->type != XML_ELEMENT_NODE) continue;
        const QByteArray tipo(reinterpret_cast<const char*>(d->name));
        if (tipo == "infNFe") {
            const QString k = texto(d, "chave");
            // Series and number are cut out of the access key itself, at offsets 22 (3 digits) and
            // 25 (9 digits). toInt drops the leading zeros, so "001" and "000012345" print as
            // "1/12345". A key too short to reach those offsets yields "0/0", since mid() returns
            // an empty string there.
            c.documentos.push_back({QStringLiteral("NF-E"), k,
                                    QStringLiteral("%1/%2").arg(k.mid(22, 3).toInt()).arg(k.mid(25, 9).toInt())});
        } else if (tipo == "infNF") {
            c.documentos.push_back({QStringLiteral("NF %1").arg(texto(d, "mod")), docFormatado(c.rem.doc),
                                    QStringLiteral("%1/%2").arg(texto(d, "serie"), texto(d, "nDoc"))});
        } else if (tipo == "infOutros") {
            const QString desc = texto(d, "descOutros");
            c.documentos.push_back({desc.isEmpty() ? QStringLiteral("OUTROS") : desc, docFormatado(c.rem.doc),
                                    texto(d, "nDoc")});
        }
    }
}

const Qt::Alignment kDireita = Qt::AlignRight;

// The number after each value is the field's weight within its row, not a width. In the first row
// the weights 3, 2 and 2 add up to 7, so by the split that listasLongasNasObservacoes uses the
// first field is 200 * 3 / 7, about 85.7 wide. Adding a field or changing a weight therefore
// resizes the whole row.
std::vector<LinhaModal> lerAereo(const xmlNode* a)
{
    const xmlNode* tarifa = filho(a, "tarifa");
    const xmlNode* nat = filho(a, "natCarga");
    QStringList manuseio;
    for (const xmlNode* m : filhos(nat, "cInfManu")) manuseio << conteudo(m);
    // Dangerous goods: the UN number, the packages and the product's total in its unit.
    static const char* const unidades[] = {"", "KG", "KG G", "LITROS", "ÍNDICE DE TRANSPORTE"};
    QStringList perigosos;
    for (const xmlNode* pe : filhos(a, "peri")) {
        const xmlNode* total = filho(pe, "infTotAP");
        // Missing or non-numeric text converts to 0, and the range test below keeps such a value
        // or an unlisted code from indexing outside the table, printing no unit instead. A code of
        // 3 gives for example "ONU 1203: 10, 500 LITROS"; trimmed() removes the space left at the
        // end when the unit is blank.
        const int u = texto(total, "uniAP").toInt();
        perigosos << QStringLiteral("ONU %1: %2, %3 %4")
                         .arg(texto(pe, "nONU"), texto(pe, "qTotEmb"), texto(total, "qTotProd"),
                              QString::fromUtf8(u >= 1 && u <= 4 ? unidades[u] : ""))
                         .trimmed();
    }
    std::vector<LinhaModal> linhas = {{{QStringLiteral("NÚMERO OPERACIONAL DO CONHECIMENTO AÉREO"), texto(a, "nOCA"), 3},
             {QStringLiteral("NÚMERO DA MINUTA"), texto(a, "nMinu"), 2},
             {QStringLiteral("DATA PREVISTA DA ENTREGA"), data(texto(a, "dPrevAereo")), 2}},
            {{QStringLiteral("CLASSE DA TARIFA"), nomeDe(kClassesTarifa, texto(tarifa, "CL")), 2},
             {QStringLiteral("CÓDIGO DA TARIFA"), texto(tarifa, "cTar"), 1.4},
             {QStringLiteral("VALOR DA TARIFA"), numero(texto(tarifa, "vTar")), 1.4, kDireita},
             {QStringLiteral("DIMENSÕES (CM)"), texto(nat, "xDime"), 1.6},
             {QStringLiteral("INFORMAÇÕES DE MANUSEIO"), manuseio.join(QStringLiteral(", ")), 1.6}}};
    // The row is added just when there are dangerous goods, because each modal row makes the first
    // page's foot taller and leaves less height for the document list.
    if (!perigosos.isEmpty())
        linhas.push_back({{QStringLiteral("PRODUTOS PERIGOSOS (NÚMERO ONU, EMBALAGENS E QUANTIDADE TOTAL)"),
                           perigosos.join(QStringLiteral("; "))}});
    return linhas;
}

std::vector<LinhaModal> lerAquaviario(const xmlNode* a)
{
    std::vector<LinhaModal> linhas = {
        {{QStringLiteral("VALOR DA PRESTAÇÃO BASE DE CÁLCULO DO AFRMM"), numero(texto(a, "vPrest")), 2.4, kDireita},
         {QStringLiteral("VALOR DO AFRMM"), numero(texto(a, "vAFRMM")), 1.4, kDireita},
         {QStringLiteral("TIPO DE NAVEGAÇÃO"), nomeDe(kNavegacoes, texto(a, "tpNav")), 1.4},
         {QStringLiteral("DIREÇÃO"), nomeDe(kDirecoes, texto(a, "direc")), 1}},
        {{QStringLiteral("IDENTIFICAÇÃO DO NAVIO / REBOCADOR"), texto(a, "xNavio"), 2.2},
         {QStringLiteral("IRIN DO NAVIO"), texto(a, "irin"), 1},
         {QStringLiteral("NÚMERO DA VIAGEM"), texto(a, "nViag"), 1},
         {QStringLiteral("IDENTIFICAÇÃO DAS BALSAS"), textos(a, "balsa", "xBalsa").join(QStringLiteral(", ")), 2}}};
    // Each container becomes one piece of text, such as "ABCD (LACRES 1, 2) DOCUMENTOS: NF 1/23",
    // with the seals and the documents left out when there are none. The pieces are joined into a
    // single field, so a ship with many containers yields one very tall value;
    // listasLongasNasObservacoes deals with that case.
    QStringList conteineres;
    for (const xmlNode* c : filhos(a, "detCont")) {
        const QStringList lacres = textos(c, "lacre", "nLacre");
        // The documents each container carries: NF-e by key, others by series and number.
        QStringList documentos;
        const xmlNode* doc = filho(c, "infDoc");
        for (const xmlNode* n : filhos(doc, "infNFe")) documentos << QStringLiteral("NF-e ") + texto(n, "chave");
        for (const xmlNode* n : filhos(doc, "infNF"))
            documentos << QStringLiteral("NF %1/%2").arg(texto(n, "serie"), texto(n, "nDoc"));
        conteineres << texto(c, "nCont") +
                           (lacres.isEmpty() ? QString() : QStringLiteral(" (LACRES %1)").arg(lacres.join(QStringLiteral(", ")))) +
                           (documentos.isEmpty() ? QString() : QStringLiteral(" DOCUMENTOS: ") + documentos.join(QStringLiteral(", ")));
    }
    if (!conteineres.isEmpty())
        linhas.push_back({{QStringLiteral("IDENTIFICAÇÃO DOS CONTÊINERES, SEUS LACRES E DOCUMENTOS"), conteineres.join(QStringLiteral("; "))}});
    return linhas;
}

std::vector<LinhaModal> lerFerroviario(const xmlNode* f)
{
    // These two fields are the whole row unless trafMut is present, and then each takes half the
    // width. Mutual traffic adds three fields of weight 2, bringing the total to 8.8, so each of
    // these two shrinks from 100 to about 31.8.
    LinhaModal primeira = {{QStringLiteral("TIPO DE TRÁFEGO"), nomeDe(kTrafegos, texto(f, "tpTraf")), 1.4},
                           {QStringLiteral("FLUXO FERROVIÁRIO"), texto(f, "fluxo"), 1.4}};
    const xmlNode* mutuo = filho(f, "trafMut");
    if (!mutuo) return {primeira};
    primeira.push_back({QStringLiteral("RESPONSÁVEL PELO FATURAMENTO"), nomeDe(kFerrovias, texto(mutuo, "respFat")), 2});
    primeira.push_back({QStringLiteral("FERROVIA EMITENTE"), nomeDe(kFerrovias, texto(mutuo, "ferrEmi")), 2});
    primeira.push_back({QStringLiteral("VALOR DO FRETE DO TRÁFEGO MÚTUO"), numero(texto(mutuo, "vFrete")), 2, kDireita});
    QStringList envolvidas;
    for (const xmlNode* e : filhos(mutuo, "ferroEnv"))
        envolvidas << QStringLiteral("%1 (%2)").arg(texto(e, "xNome"), docFormatado(texto(e, "CNPJ")));
    // The origin railway's key may be missing, and it is passed to FormatarChaveAcesso just when
    // there is one.
    const QString origem = texto(mutuo, "chCTeFerroOrigem");
    return {primeira,
            {{QStringLiteral("CHAVE DO CT-E DA FERROVIA DE ORIGEM"), origem.isEmpty() ? QString() : FormatarChaveAcesso(origem), 3},
             {QStringLiteral("FERROVIAS ENVOLVIDAS"), envolvidas.join(QStringLiteral("; ")), 4}}};
}

std::vector<LinhaModal> lerDutoviario(const xmlNode* d)
{
    return {{{QStringLiteral("VALOR DA TARIFA"), numero(texto(d, "vTar"), 2, 6), 1, kDireita},
             {QStringLiteral("DATA DE INÍCIO DA PRESTAÇÃO"), data(texto(d, "dIni")), 1},
             {QStringLiteral("DATA PREVISTA DE FIM DA PRESTAÇÃO"), data(texto(d, "dFim")), 1}}};
}

std::vector<LinhaModal> lerMultimodal(const xmlNode* m)
{
    LinhaModal linha = {{QStringLiteral("CERTIFICADO DO OPERADOR MULTIMODAL (COTM)"), texto(m, "COTM"), 2.6},
                        {QStringLiteral("INDICADOR NEGOCIÁVEL"), nomeDe(kNegociavel, texto(m, "indNegociavel")), 1.3}};
    // Insurance fields join the row when the seg group exists. Without it the certificate and the
    // indicator share the full width by 2.6 to 1.3, about 133 and 67; with it the weights add up
    // to 9 and the certificate gets about 58.
    if (const xmlNode* seg = filho(m, "seg")) {
        const QString cnpj = texto(seg, "infSeg/CNPJ");
        linha.push_back({QStringLiteral("SEGURADORA"),
                         texto(seg, "infSeg/xSeg") + (cnpj.isEmpty() ? QString() : QStringLiteral(" - ") + docFormatado(cnpj)), 3.1});
        linha.push_back({QStringLiteral("APÓLICE"), texto(seg, "nApol"), 1});
        linha.push_back({QStringLiteral("AVERBAÇÃO"), texto(seg, "nAver"), 1});
    }
    return {linha};
}

// The road modal of a CT-e OS: the chartering authorisation, the vehicle and its owner.
std::vector<LinhaModal> lerRodoviarioOs(const xmlNode* r)
{
    const xmlNode* veic = filho(r, "veic");
    std::vector<LinhaModal> linhas = {{{QStringLiteral("TERMO DE AUTORIZAÇÃO DE FRETAMENTO"), texto(r, "TAF"), 2},
                                       {QStringLiteral("Nº DE REGISTRO ESTADUAL"), texto(r, "NroRegEstadual"), 2},
                                       {QStringLiteral("PLACA DO VEÍCULO"), texto(veic, "placa"), 1.2},
                                       {QStringLiteral("RENAVAM"), texto(veic, "RENAVAM"), 1.3},
                                       {QStringLiteral("UF"), texto(veic, "UF"), 0.6}}};
    const xmlNode* prop = filho(veic, "prop");
    const xmlNode* fret = filho(r, "infFretamento");
    // The second row appears when either the vehicle's owner or the chartering data is known. From
    // here on one of the two nodes may still be null, so the reads below rely on the helpers
    // accepting a null node.
    if (!prop && !fret) return linhas;
    // The owner is identified by the TAF, or by the state registration number when there is no
    // TAF; the field's label names both.
    const QString propTaf = texto(prop, "TAF").isEmpty() ? texto(prop, "NroRegEstadual") : texto(prop, "TAF");
    linhas.push_back({{QStringLiteral("TIPO DE FRETAMENTO"), nomeDe(kFretamentos, texto(fret, "tpFretamento")), 1.2},
                      {QStringLiteral("DATA E HORA DA VIAGEM"), dataHora(texto(fret, "dhViagem")), 1.4},
                      {QStringLiteral("PROPRIETÁRIO DO VEÍCULO"),
                       prop ? QStringLiteral("%1 - %2").arg(texto(prop, "xNome"), docFormatado(documento(prop))) : QString(), 3},
                      {QStringLiteral("TAF / REG. ESTADUAL DO PROPRIETÁRIO"), propTaf, 1.5}});
    return linhas;
}

// The modal's group in infModal (road's RNTRC is read on its own).
std::vector<LinhaModal> lerModal(const xmlNode* infModal)
{
    // Pairs each modal's group with its reader, and the first group found decides. Plain road
    // transport (rodo) has no entry, so its rows stay empty and rodapeDaPrimeira prints the RNTRC
    // instead. A further modal needs a reader with this signature and an entry here.
    const struct { const char* grupo; std::vector<LinhaModal> (*ler)(const xmlNode*); } modais[] = {
        {"aereo", lerAereo},           {"aquav", lerAquaviario}, {"ferrov", lerFerroviario},
        {"duto", lerDutoviario},       {"multimodal", lerMultimodal}, {"rodoOS", lerRodoviarioOs}};
    for (const auto& m : modais)
        if (const xmlNode* g = filho(infModal, m.grupo)) return m.ler(g);
    return {};
}

// The documents a CT-e OS refers to: BP-e by key, others by series, number, date and value.
void lerDocumentosReferenciados(const xmlNode* norm, Conhecimento& c)
{
    for (const xmlNode* d : filhos(norm, "infDocRef")) {
        const QString bpe = texto(d, "chBPe");
        // A BP-e is recognised by its key, and the series and number are cut from the same key
        // positions as for an NF-e in lerDocumentos. The continue keeps it from also being listed
        // as a DOC.
        if (!bpe.isEmpty()) {
            c.documentos.push_back({QStringLiteral("BP-E"), bpe,
                                    QStringLiteral("%1/%2").arg(bpe.mid(22, 3).toInt()).arg(bpe.mid(25, 9).toInt())});
            continue;
        }
        // A subseries is appended to the series with a hyphen: series 1, subseries 2 and number
        // 345 print as "1-2/345".
        const QString serie = texto(d, "subserie").isEmpty() ? texto(d, "serie")
                                                              : texto(d, "serie") + QLatin1Char('-') + texto(d, "subserie");
        c.documentos.push_back({QStringLiteral("DOC"),
                                QStringLiteral("EMISSÃO %1 - VALOR %2").arg(data(texto(d, "dEmi")), numero(texto(d, "vDoc"))),
                                QStringLiteral("%1/%2").arg(serie, texto(d, "nDoc"))});
    }
}

// The modal's block sits in the first page's foot; past this height a long list (a ship's
// containers) would crowd out the documents, so it goes on with the observations, which
// continue on further pages.
constexpr double kAlturaMaximaModal = 36;

// Runs after both linhasModal and observacoes are filled, and before Layout is built, since Layout
// takes its running text and font size from the final observations.
void listasLongasNasObservacoes(Conhecimento& c)
{
    double altura = 0;
    for (const LinhaModal& l : c.linhasModal) altura += Pagina::alturaDosCampos(kLarg, l);
    // While the rows together fit in 36 nothing is moved, even if some field takes several lines.
    if (altura <= kAlturaMaximaModal) return;
    for (LinhaModal& l : c.linhasModal) {
        double pesos = 0;
        // The weights are added up first so that each field is measured at its own share of the
        // row. A value that wraps at a weight of 1 in 6 may fit on one line when the field has the
        // row to itself and gets the full 200.
        for (const Campo& f : l) pesos += f.peso;
        for (Campo& f : l)
            if (Pagina::alturaDoCampo(kLarg * f.peso / pesos, f.valor) > kLinha) {
                // The whole value moves to the observations under its label, and the field keeps a
                // short pointer to it. The row heights, which are computed again from these values
                // in rodapeDaPrimeira, shrink accordingly. Fields that fit in one line stay where
                // they are.
                c.observacoes += (c.observacoes.isEmpty() ? QString() : QStringLiteral("\n")) + f.rotulo +
                                 QStringLiteral(": ") + f.valor;
                f.valor = QStringLiteral("VER OBSERVAÇÕES");
            }
    }
}

// The order of the steps matters. The parties come before the taker, which may be a copy of one of
// them, and before lerDocumentos, which uses the sender. The modal's rows and the observations
// must both be complete before listasLongasNasObservacoes moves text from one to the other.
Conhecimento lerConhecimento(const QString& xml)
{
    // Two document kinds are accepted, and x.tipo points at the descriptor of the one found, so
    // comparing addresses is enough to set c.os. The nodes used below belong to x, which therefore
    // has to live until the end of this function.
    const XmlAutorizado x(xml, {&kCTe, &kCTeOS});
    const xmlNode* inf = x.inf;
    Conhecimento c;
    c.os = x.tipo == &kCTeOS;
    c.modelo = c.os ? QStringLiteral("67") : QStringLiteral("57");
    c.chave = x.chave;
    const xmlNode* ide = filho(inf, "ide");
    c.numero = texto(ide, "nCT");
    c.serie = texto(ide, "serie");
    c.modal = texto(ide, "modal");
    c.tpCTe = texto(ide, "tpCTe");
    c.tpServ = texto(ide, "tpServ");
    c.cfop = texto(ide, "CFOP");
    c.natOp = texto(ide, "natOp");
    c.dhEmi = texto(ide, "dhEmi");
    c.tpAmb = texto(ide, "tpAmb");
    c.inicio = texto(ide, "xMunIni") + QStringLiteral(" - ") + texto(ide, "UFIni");
    c.termino = texto(ide, "xMunFim") + QStringLiteral(" - ") + texto(ide, "UFFim");
    // The route is set just when the XML lists states along the way; the start and end states are
    // then put around them, as in "SP > MG > GO". A direct trip leaves the field blank, as inicio
    // and termino already show both ends.
    const QStringList percurso = textos(ide, "infPercurso", "UFPer");
    if (!percurso.isEmpty())
        c.percurso = (QStringList{texto(ide, "UFIni")} + percurso + QStringList{texto(ide, "UFFim")}).join(QStringLiteral(" > "));

    const xmlNode* emitente = filho(inf, "emit");
    c.emitNome = texto(emitente, "xNome");
    c.emitDoc = documento(emitente);
    c.emitIE = texto(emitente, "IE");
    c.emitEnd = lerEndereco(filho(emitente, "enderEmit"));
    c.rem = lerParte(filho(inf, "rem"), "enderReme");
    c.exped = lerParte(filho(inf, "exped"), "enderExped");
    c.receb = lerParte(filho(inf, "receb"), "enderReceb");
    c.dest = lerParte(filho(inf, "dest"), "enderDest");

    // The taker is one of the four parties (toma3) or a party of its own (toma4, and
    // always on a CT-e OS).
    if (c.os) {
        c.toma = lerParte(filho(inf, "toma"), "enderToma");
    } else if (const xmlNode* t4 = filho(ide, "toma4")) {
        c.toma = lerParte(t4, "enderToma");
        c.papelTomador = QStringLiteral("OUTROS");
    } else {
        const xmlNode* t3 = filho(ide, "toma3");
        // Both spellings of the group are accepted, with toma03 tried when toma3 is absent.
        if (!t3) t3 = filho(ide, "toma03");
        const QString t = texto(t3, "toma");
        // The table points into c, so the four parties must have been read by now. A code that
        // matches none of the entries leaves the taker absent and the role blank, which prints as
        // an empty taker box.
        const struct { const char* codigo; const char* papel; const Parte* parte; } papeis[] = {
            {"0", "REMETENTE", &c.rem}, {"1", "EXPEDIDOR", &c.exped}, {"2", "RECEBEDOR", &c.receb},
            {"3", "DESTINATÁRIO", &c.dest}};
        for (const auto& pp : papeis)
            if (t == QLatin1String(pp.codigo)) {
                // A copy, not a pointer, so the taker stays valid when the Conhecimento is
                // returned or moved.
                c.toma = *pp.parte;
                c.papelTomador = QString::fromUtf8(pp.papel);
            }
    }

    const xmlNode* norm = filho(inf, "infCTeNorm");
    const xmlNode* carga = filho(norm, "infCarga");
    c.proPred = texto(carga, "proPred");
    c.xOutCat = texto(carga, "xOutCat");
    c.vCarga = texto(carga, "vCarga");
    for (const xmlNode* q : filhos(carga, "infQ"))
        c.quantidades.push_back({texto(q, "tpMed"), nomeDe(kUnidades, texto(q, "cUnid")), texto(q, "qCarga")});
    lerDocumentos(filho(norm, "infDoc"), c);
    lerDocumentosReferenciados(norm, c);
    c.descServico = texto(norm, "infServico/xDescServ");
    c.qServico = texto(norm, "infServico/infQ/qCarga");
    if (c.os) {
        for (const xmlNode* sg : filhos(norm, "seg"))
            c.seguros.push_back({nomeDe(kResponsaveisSeguroOs, texto(sg, "respSeg")), texto(sg, "xSeg"), texto(sg, "nApol")});
        const xmlNode* sub = filho(norm, "infCteSub");
        c.chaveSubstituida = texto(sub, "chCte");
        c.alteraTomador = texto(sub, "indAlteraToma");
    }
    const xmlNode* infModal = filho(norm, "infModal");
    c.rntrc = texto(filho(infModal, "rodo"), "RNTRC");
    c.linhasModal = lerModal(infModal);

    const xmlNode* prest = filho(inf, "vPrest");
    c.vTPrest = texto(prest, "vTPrest");
    c.vRec = texto(prest, "vRec");
    for (const xmlNode* comp : filhos(prest, "Comp")) c.componentes.push_back({texto(comp, "xNome"), texto(comp, "vComp")});

    const xmlNode* imp = filho(inf, "imp");
    lerIcms(imp, c);
    c.fisco = texto(imp, "infAdFisco");

    const xmlNode* compl_ = filho(inf, "compl");
    QStringList obs;
    if (!texto(compl_, "xObs").isEmpty()) obs << texto(compl_, "xObs");
    for (const xmlNode* o : filhos(compl_, "ObsCont")) {
        // xmlGetProp hands over an allocated string that the caller must release with xmlFree, or
        // null when the attribute is missing. The text is converted to a QString before it is
        // freed, and a null converts to an empty label.
        xmlChar* campo = xmlGetProp(o, reinterpret_cast<const xmlChar*>("xCampo"));
        obs << QStringLiteral("%1: %2").arg(QString::fromUtf8(reinterpret_cast<const char*>(campo)), texto(o, "xTexto"));
        if (campo) xmlFree(campo);
    }
    c.observacoes = obs.join(QLatin1Char('\n'));
    listasLongasNasObservacoes(c);
    c.qrCode = texto(x.supl, "qrCodCTe");
    c.nProt = texto(x.prot, "nProt");
    c.dhRecbto = texto(x.prot, "dhRecbto");
    return c;
}

// Draws a heading 3 high but does not move the caller's position, so each caller adds those 3
// itself before placing its fields.
void titulo(Pagina& p, double y, const QString& s) { p.texto(kEsq, y, kLarg, 3, s, fonte(6, true)); }

// Height of the observations box on the first page. It also decides the font size below, so a
// change affects both the look of the text and how soon it runs over to another page.
constexpr double kAlturaObservacoes = 14;

// Observations are set a little smaller before they run over to a further page.
ReportFont fonteObservacoes(const QString& texto)
{
    // Starts at 6.5 and steps down by 0.5 while the wrapped lines need more than 14 - 1 = 13 in
    // height. The loop stops at 6, so there is at most one step. The wrapping width, 200 - 1.6 =
    // 198.4, must equal the one given to obs_ in the constructor, or the line count measured here
    // would not match the text as set.
    ReportFont f = fonte(6.5);
    const double largura = kLarg - 1.6;
    while (f.pointSize > 6 &&
           double(TextMetrics::wrap(f, texto, largura).size()) * TextMetrics::lineHeight(f) > kAlturaObservacoes - 1)
        f.pointSize -= 0.5;
    return f;
}

// Apart from the foot and the document list, the blocks of the page take the y where they start
// and return the y where the next one may start, which is how optional blocks take no space when
// they are absent. An instance is good for one montar(), because that moves the document out and
// uses up the running observations.
class Layout : private Montagem {
public:
    Layout(const Conhecimento& c, const TPrintSettings& s)
        : Montagem(c.os ? QStringLiteral("DACTE OS") : QStringLiteral("DACTE"), c.chave, s),
          c_(c),
          obs_(c.observacoes, fonteObservacoes(c.observacoes), kLarg - 1.6)
    {
    }

    // Documents, then observations, that do not fit the first page go on to further pages.
    Document montar()
    {
        std::size_t proximo = primeiraPagina();
        while (proximo < c_.documentos.size() || !obs_.terminado()) proximo = continuacao(proximo);
        // Each page left an empty text for its sheet number in folhas_. They can be filled in just
        // now, as a number such as "1/3" needs the final page count.
        numerarFolhas(doc_, folhas_, QStringLiteral("%1/%2"));
        return std::move(doc_);
    }

private:
    std::size_t primeiraPagina()
    {
        Pagina p(doc_.pages.emplace_back());
        // A service carries no volumes: the DACTE OS has no receipt stub.
        double y = c_.os ? kTopo : canhoto(p, kTopo);
        y = cabecalho(p, y);
        y = partes(p, y);
        // The nested calls run from the inside out: service, then the replaced CT-e OS, then
        // insurance, each starting where the one before it ended. The last two return y unchanged
        // when they have nothing to show.
        y = c_.os ? seguroOs(p, substituicaoOs(p, servico(p, y))) : carga(p, y);
        y = componentes(p, y);
        y = icms(p, y);
        // The foot is drawn before the list that stands above it, because its height depends on
        // the modal's rows. The document box then gets what is left, down to 4 above the top of
        // the foot.
        const double rodape = rodapeDaPrimeira(p);
        return documentos(p, y, rodape - 4, 0, tituloDocumentos(), true);
    }

    QString tituloDocumentos() const
    {
        return c_.os ? QStringLiteral("DOCUMENTOS REFERENCIADOS") : QStringLiteral("DOCUMENTOS ORIGINÁRIOS");
    }

    std::size_t continuacao(std::size_t primeiro)
    {
        Pagina p(doc_.pages.emplace_back());
        double y = cabecalho(p, kTopo);
        std::size_t proximo = primeiro;
        // When the first page already held every document this block is skipped, and the
        // observations start right under the header.
        if (primeiro < c_.documentos.size()) {
            // The last argument makes the box fill the page when no observations remain to go
            // under it. Otherwise the box ends with its rows, and the observations start 1 below
            // fimDocumentos_.
            proximo = documentos(p, y, kBase, primeiro, tituloDocumentos() + QStringLiteral(" (CONTINUAÇÃO)"),
                                 obs_.terminado());
            y = fimDocumentos_ + 1;
        }
        // With too little room left under the documents the next page takes the rest.
        if (proximo >= c_.documentos.size())
            obs_.continuar(p, kEsq, y, kLarg, kBase, QStringLiteral("OBSERVAÇÕES (CONTINUAÇÃO)"));
        return proximo;
    }

    double canhoto(Pagina& p, double y)
    {
        p.retangulo(kEsq, y, 165, 6);
        p.texto(kEsq + 0.6, y + 0.8, 163.8, 5,
                QStringLiteral("DECLARO QUE RECEBI OS VOLUMES DESTE CONHECIMENTO EM PERFEITO ESTADO PELO QUE DOU POR "
                               "CUMPRIDO O PRESENTE CONTRATO DE TRANSPORTE"),
                fonte(5.5));
        // The four columns take 55 + 30 + 45 + 35 = 165, and the box with the number takes the
        // other 35 of the width. Arrival and departure are 5 high each, so stacked they match the
        // 10 of their neighbours.
        p.campo(kEsq, y + 6, 55, QStringLiteral("NOME"), {}, Qt::AlignLeft, 10);
        p.campo(kEsq + 55, y + 6, 30, QStringLiteral("RG"), {}, Qt::AlignLeft, 10);
        p.campo(kEsq + 85, y + 6, 45, QStringLiteral("ASSINATURA / CARIMBO"), {}, Qt::AlignLeft, 10);
        p.campo(kEsq + 130, y + 6, 35, QStringLiteral("CHEGADA DATA/HORA"), {}, Qt::AlignLeft, 5);
        p.campo(kEsq + 130, y + 11, 35, QStringLiteral("SAÍDA DATA/HORA"), {}, Qt::AlignLeft, 5);
        p.retangulo(kEsq + 165, y, 35, 16);
        p.texto(kEsq + 165, y + 1.5, 35, 5, QStringLiteral("CT-e"), fonte(11, true), Qt::AlignHCenter);
        p.texto(kEsq + 165, y + 7, 35, 4, QStringLiteral("Nº %1").arg(numeroNota(c_.numero)), fonte(8, true),
                Qt::AlignHCenter);
        p.texto(kEsq + 165, y + 11, 35, 4, QStringLiteral("SÉRIE %1").arg(c_.serie), fonte(8, true), Qt::AlignHCenter);
        const double corte = y + 17.8;
        // Draws the cut line as dashes 1 long, one every 2, with std::min keeping a dash from
        // passing the right edge. The returned y leaves 1.8 below the line before the header
        // starts.
        for (double x = kEsq; x < kEsq + kLarg; x += 2) p.linha(x, corte, std::min(x + 1, kEsq + kLarg), corte, 0.15);
        return y + 19.6;
    }

    // Issuer, DACTE box, key with bar code and QR code, then the identification rows.
    double cabecalho(Pagina& p, double y)
    {
        const double h = 40;
        // The key's column takes what the other three leave: 200 - 70 - 38 - 27 = 65.
        const double wEmit = 70, wD = 38, wQr = 27, wC = kLarg - wEmit - wD - wQr;
        p.retangulo(kEsq, y, wEmit, h);
        double xTexto = kEsq + 1, wTexto = wEmit - 2;
        // With a logo, the name and address move right by its 20 plus a gap of 2, and their width
        // drops from 68 to 46 so that they stay inside the issuer's box.
        if (!logo_.isNull()) {
            p.imagem({kEsq + 1, y + 4, 20, 20}, logo_);
            xTexto += 22;
            wTexto -= 22;
        }
        p.texto(kEsq + 0.6, y + 0.4, wEmit - 1.2, 2.4, QStringLiteral("IDENTIFICAÇÃO DO EMITENTE"), fonte(4.8));
        p.texto(xTexto, y + 3.5, wTexto, 9, c_.emitNome, fonte(8.5, true), Qt::AlignHCenter);
        const Endereco& e = c_.emitEnd;
        QString endereco = logradouro(e) + QLatin1Char('\n') + e.bairro + QStringLiteral(" - CEP ") + cep(e.cep) +
                           QLatin1Char('\n') + e.mun + QStringLiteral(" - ") + e.uf;
        if (!e.fone.isEmpty()) endereco += QStringLiteral("\nFone: ") + telefone(e.fone);
        p.texto(xTexto, y + 13, wTexto, 14, endereco, fonte(6.5), Qt::AlignHCenter);
        p.texto(kEsq + 1, y + 30, wEmit - 2, 9,
                QStringLiteral("CNPJ/CPF: %1\nINSCRIÇÃO ESTADUAL: %2").arg(docFormatado(c_.emitDoc), inscricaoEstadual(c_.emitIE, c_.emitEnd.uf)),
                fonte(6.5, true), Qt::AlignHCenter);

        const double xD = kEsq + wEmit;
        p.retangulo(xD, y, wD, h);
        p.texto(xD, y + 1.5, wD, 5, c_.os ? QStringLiteral("DACTE OS") : QStringLiteral("DACTE"), fonte(12, true),
                Qt::AlignHCenter);
        p.texto(xD + 1, y + 7.5, wD - 2, 9,
                c_.os ? QStringLiteral("Documento Auxiliar do Conhecimento de Transporte Eletrônico para Outros Serviços")
                      : QStringLiteral("Documento Auxiliar do Conhecimento de Transporte Eletrônico"),
                fonte(6), Qt::AlignHCenter);
        p.campo(xD, y + h - 2 * kLinha, wD, QStringLiteral("MODAL"), nomeDe(kModais, c_.modal), Qt::AlignHCenter);
        p.campo(xD, y + h - kLinha, wD / 2, QStringLiteral("MODELO"), c_.modelo, Qt::AlignHCenter);
        p.retangulo(xD + wD / 2, y + h - kLinha, wD / 2, kLinha);
        p.texto(xD + wD / 2 + 0.6, y + h - kLinha + 0.3, wD / 2 - 1.2, 2.4, QStringLiteral("FL"), fonte(4.8));
        // The text is left empty and remembered for montar() to fill in. The header is drawn once
        // on each page, so folhas_ holds one entry per page in page order; drawing it twice on a
        // page would upset the numbering.
        folhas_.push_back(p.texto(xD + wD / 2 + 0.6, y + h - kLinha + 2.9, wD / 2 - 1.2, 4, QString(), fonte(7.5),
                                  Qt::AlignHCenter));

        const double xC = xD + wD;
        p.chaveDeAcesso(xC, y, wC, 15, c_.chave, barras_);
        p.retangulo(xC, y + 23, wC, h - 23);
        p.texto(xC + 1, y + 24.5, wC - 2, h - 25,
                QStringLiteral("Consulta de autenticidade no portal nacional do CT-e, no site da Sefaz Autorizadora, "
                               "ou em http://www.cte.fazenda.gov.br/portal"),
                fonte(6.5), Qt::AlignHCenter);

        const double xQ = xC + wC;
        p.retangulo(xQ, y, wQr, h);
        // Without a QR code text the frame and its caption are still drawn, so the header keeps
        // its shape.
        if (!c_.qrCode.isEmpty()) p.qrCode(xQ + 0.5, y + 0.5, wQr - 1, c_.qrCode, QStringLiteral("o CT-e"));
        p.texto(xQ + 0.5, y + wQr + 0.5, wQr - 1, h - wQr - 1, QStringLiteral("Consulta do CT-e pelo QR Code"),
                fonte(5), Qt::AlignHCenter);
        y += h;

        const QString emissao = dataHora(c_.dhEmi);
        const QString autorizacao = dataHora(c_.dhRecbto);
        p.campo(kEsq, y, 18, QStringLiteral("SÉRIE"), c_.serie, Qt::AlignHCenter);
        p.campo(kEsq + 18, y, 32, QStringLiteral("NÚMERO"), numeroNota(c_.numero), Qt::AlignHCenter);
        p.campo(kEsq + 50, y, 40, QStringLiteral("DATA E HORA DE EMISSÃO"), emissao, Qt::AlignHCenter);
        p.campo(kEsq + 90, y, 110, QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"),
                c_.nProt + QStringLiteral(" - ") + autorizacao, Qt::AlignHCenter);
        y += kLinha;
        p.campo(kEsq, y, 40, QStringLiteral("TIPO DO CT-E"), nomeDe(kTiposCte, c_.tpCTe));
        p.campo(kEsq + 40, y, 50, QStringLiteral("TIPO DO SERVIÇO"), nomeDe(kTiposServico, c_.tpServ));
        p.campo(kEsq + 90, y, 110, QStringLiteral("CFOP - NATUREZA DA PRESTAÇÃO"), c_.cfop + QStringLiteral(" - ") + c_.natOp);
        y += kLinha;
        p.campo(kEsq, y, 100, QStringLiteral("INÍCIO DA PRESTAÇÃO"), c_.inicio);
        p.campo(kEsq + 100, y, 100, QStringLiteral("TÉRMINO DA PRESTAÇÃO"), c_.termino);
        y += kLinha + 1;
        // In the homologation environment a grey notice is added under the header of each page and
        // moves what follows down by 5.5. Callers must therefore go on from the returned y and not
        // assume a fixed header height.
        if (c_.tpAmb == QLatin1String("2")) {
            ReportFont aviso = fonte(9, true);
            aviso.color = QColor(150, 150, 150);
            p.texto(kEsq, y, kLarg, 5,
                    QStringLiteral("%1 EMITIDO EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL")
                        .arg(c_.os ? QStringLiteral("CT-E OS") : QStringLiteral("CT-E")),
                    aviso, Qt::AlignHCenter);
            y += 5.5;
        }
        return y;
    }

    static void parte(Pagina& p, double x, double y, double w, double h, const QString& papel, const Parte& pt)
    {
        p.retangulo(x, y, w, h);
        p.texto(x + 0.6, y + 0.3, w - 1.2, 2.4, papel, fonte(4.8, true));
        // An absent party keeps its frame and heading, so the grid of boxes looks the same
        // whichever parties the CT-e has.
        if (!pt.presente) return;
        const Endereco& e = pt.end;
        p.texto(x + 0.8, y + 2.6, w - 1.6, 3, pt.nome, fonte(7, true));
        const QStringList linhas = {
            QStringLiteral("ENDEREÇO: %1 - %2").arg(logradouro(e), e.bairro),
            QStringLiteral("MUNICÍPIO: %1 - %2    CEP: %3").arg(e.mun, e.uf, cep(e.cep)),
            QStringLiteral("CNPJ/CPF: %1    INSCRIÇÃO ESTADUAL: %2").arg(docFormatado(pt.doc), inscricaoEstadual(pt.ie, pt.end.uf)),
            QStringLiteral("PAÍS: %1    FONE: %2").arg(e.pais.isEmpty() ? QStringLiteral("BRASIL") : e.pais, telefone(pt.fone)),
        };
        p.texto(x + 0.8, y + 5.6, w - 1.6, h - 5.8, linhas.join(QLatin1Char('\n')), fonte(6));
    }

    double partes(Pagina& p, double y)
    {
        // A CT-e OS has just the taker, so the block takes 16.5 + 1 = 17.5. Otherwise there are
        // three rows, 3 * 16.5 + 1 = 50.5, and the taker is printed in full even when it repeats
        // one of the four parties above.
        const double h = 16.5;
        if (c_.os) {
            parte(p, kEsq, y, kLarg, h, QStringLiteral("TOMADOR DO SERVIÇO"), c_.toma);
            return y + h + 1;
        }
        parte(p, kEsq, y, 100, h, QStringLiteral("REMETENTE"), c_.rem);
        parte(p, kEsq + 100, y, 100, h, QStringLiteral("DESTINATÁRIO"), c_.dest);
        y += h;
        parte(p, kEsq, y, 100, h, QStringLiteral("EXPEDIDOR"), c_.exped);
        parte(p, kEsq + 100, y, 100, h, QStringLiteral("RECEBEDOR"), c_.receb);
        y += h;
        parte(p, kEsq, y, kLarg, h, QStringLiteral("TOMADOR DO SERVIÇO") +
                                        (c_.papelTomador.isEmpty() ? QString() : QStringLiteral(" - ") + c_.papelTomador),
              c_.toma);
        return y + h + 1;
    }

    double carga(Pagina& p, double y)
    {
        p.campo(kEsq, y, 80, QStringLiteral("PRODUTO PREDOMINANTE"), c_.proPred);
        p.campo(kEsq + 80, y, 75, QStringLiteral("OUTRAS CARACTERÍSTICAS DA CARGA"), c_.xOutCat);
        p.campo(kEsq + 155, y, 45, QStringLiteral("VALOR TOTAL DA CARGA"), numero(c_.vCarga), Qt::AlignRight);
        y += kLinha;
        // Four quantities a row.
        const double w = kLarg / 4;
        // Runs at least once, so a load without quantities still gets one blank field.
        for (std::size_t i = 0; i < std::max<std::size_t>(c_.quantidades.size(), 1); ++i) {
            // Fills each row from left to right. The sixth quantity, i = 5, goes to column 5 % 4 =
            // 1 and row 5 / 4 = 1, that is x = 5 + 50 = 55 on the second row.
            const double x = kEsq + double(i % 4) * w, yy = y + double(i / 4) * kLinha;
            if (i < c_.quantidades.size()) {
                const Quantidade& q = c_.quantidades[i];
                p.campo(x, yy, w, QStringLiteral("%1 (%2)").arg(q.medida, q.unidade), numero(q.valor, 2, 4), Qt::AlignRight);
            } else {
                p.campo(x, yy, w, QStringLiteral("QUANTIDADE"), {});
            }
        }
        // Rounds up to whole rows: five quantities give (5 + 3) / 4 = 2 rows, and none counts as
        // one row for the blank field.
        const std::size_t linhas = (std::max<std::size_t>(c_.quantidades.size(), 1) + 3) / 4;
        return y + double(linhas) * kLinha + 1;
    }

    // What the CT-e OS serves: quantity, description and the vehicle's route.
    double servico(Pagina& p, double y)
    {
        titulo(p, y, QStringLiteral("INFORMAÇÕES DA PRESTAÇÃO DO SERVIÇO"));
        y += 3;
        p.campos(kEsq, y, kLarg,
                 {{QStringLiteral("QUANTIDADE"), numero(c_.qServico, 0, 4), 1, Qt::AlignRight},
                  {QStringLiteral("DESCRIÇÃO DO SERVIÇO PRESTADO"), c_.descServico, 4},
                  {QStringLiteral("PERCURSO DO VEÍCULO"), c_.percurso, 2}});
        return y + kLinha + 1;
    }

    // The CT-e OS this one replaces, and whether the taker changed.
    double substituicaoOs(Pagina& p, double y)
    {
        // Without a replaced key the block takes no space. When it is shown, a taker indicator
        // other than "1", a missing one included, prints as NÃO.
        if (c_.chaveSubstituida.isEmpty()) return y;
        titulo(p, y, QStringLiteral("INFORMAÇÕES DO CT-E OS SUBSTITUÍDO"));
        y += 3;
        p.campos(kEsq, y, kLarg,
                 {{QStringLiteral("CHAVE DE ACESSO DO CT-E OS SUBSTITUÍDO"), FormatarChaveAcesso(c_.chaveSubstituida), 4},
                  {QStringLiteral("ALTERAÇÃO DO TOMADOR"), c_.alteraTomador == QLatin1String("1") ? QStringLiteral("SIM")
                                                                                                  : QStringLiteral("NÃO"),
                   1}});
        return y + kLinha + 1;
    }

    // Who insures the trip, at which insurer and under which policy: a row each.
    double seguroOs(Pagina& p, double y)
    {
        if (c_.seguros.empty()) return y;
        titulo(p, y, QStringLiteral("INFORMAÇÕES DO SEGURO"));
        y += 3;
        for (const Seguro& sg : c_.seguros) {
            p.campos(kEsq, y, kLarg,
                     {{QStringLiteral("RESPONSÁVEL PELO SEGURO"), sg.responsavel, 2},
                      {QStringLiteral("NOME DA SEGURADORA"), sg.seguradora, 3},
                      {QStringLiteral("NÚMERO DA APÓLICE"), sg.apolice, 2}});
            y += kLinha;
        }
        return y + 1;
    }

    double componentes(Pagina& p, double y)
    {
        titulo(p, y, QStringLiteral("COMPONENTES DO VALOR DA PRESTAÇÃO DO SERVIÇO"));
        y += 3;
        constexpr int porColuna = 3;
        // The block keeps its height and gains columns instead, three components to each. Ten
        // components need (10 + 2) / 3 = 4 columns of (200 - 50) / 4 = 37.5, while up to nine use
        // three columns of 50. Long lists therefore make the names and values narrower.
        const int colunas = std::max(3, int((c_.componentes.size() + porColuna - 1) / porColuna));
        const double lh = 3.4, h = std::max(2 * kLinha, porColuna * lh + 3);
        const double wTotais = 50, wCol = (kLarg - wTotais) / colunas;
        const ReportFont f = fonte(6.5), fc = fonte(4.8);
        for (int c = 0; c < colunas; ++c) {
            const double x = kEsq + c * wCol;
            p.retangulo(x, y, wCol, h);
            p.texto(x + 0.6, y + 0.3, wCol * 0.6, 2.4, QStringLiteral("NOME"), fc);
            p.texto(x + wCol * 0.6, y + 0.3, wCol * 0.4 - 0.6, 2.4, QStringLiteral("VALOR"), fc, Qt::AlignRight);
            for (int r = 0; r < porColuna; ++r) {
                // Components run down a column before moving to the next: column 1, row 2 holds
                // index 1 * 3 + 2 = 5. The break leaves the remaining rows of the column blank.
                const std::size_t i = std::size_t(c * porColuna + r);
                if (i >= c_.componentes.size()) break;
                const double yy = y + 3 + r * lh;
                p.texto(x + 0.6, yy, wCol * 0.62, lh, c_.componentes[i].nome, f);
                p.texto(x + wCol * 0.6, yy, wCol * 0.4 - 0.6, lh, numero(c_.componentes[i].valor), f, Qt::AlignRight);
            }
        }
        const double xT = kEsq + kLarg - wTotais;
        // The two totals take half the block's height each, so together they line up with the
        // component columns.
        p.campo(xT, y, wTotais, QStringLiteral("VALOR TOTAL DO SERVIÇO"), numero(c_.vTPrest), Qt::AlignRight, h / 2);
        p.campo(xT, y + h / 2, wTotais, QStringLiteral("VALOR A RECEBER"), numero(c_.vRec), Qt::AlignRight, h / 2);
        return y + h + 1;
    }

    double icms(Pagina& p, double y)
    {
        titulo(p, y, QStringLiteral("INFORMAÇÕES RELATIVAS AO IMPOSTO"));
        y += 3;
        // The widths add up to 70 + 30 + 22 + 30 + 24 + 24 = 200, and each x offset is the sum of
        // the widths before it, so resizing one field means shifting those to its right.
        p.campo(kEsq, y, 70, QStringLiteral("SITUAÇÃO TRIBUTÁRIA"), c_.situacaoIcms);
        p.campo(kEsq + 70, y, 30, QStringLiteral("BASE DE CÁLCULO"), numero(c_.vBC), Qt::AlignRight);
        p.campo(kEsq + 100, y, 22, QStringLiteral("ALÍQ. DO ICMS"), numero(c_.pICMS), Qt::AlignRight);
        p.campo(kEsq + 122, y, 30, QStringLiteral("VALOR DO ICMS"), numero(c_.vICMS), Qt::AlignRight);
        p.campo(kEsq + 152, y, 24, QStringLiteral("% RED. BC ICMS"), numero(c_.pRedBC), Qt::AlignRight);
        p.campo(kEsq + 176, y, 24, QStringLiteral("ICMS ST"), numero(c_.vICMSST), Qt::AlignRight);
        return y + kLinha + 1;
    }

    // Observations, the modal's data and the fisco's field at the foot of the first page;
    // returns the top of that foot.
    double rodapeDaPrimeira(Pagina& p)
    {
        const double hReservado = 12;
        // The foot is built upwards from the bottom edge: the reserved fields start at 292 - 12 =
        // 280, the modal's block goes above them and the observations above that. Each step
        // subtracts the block's height plus 3 before drawing it.
        double y = kBase - hReservado;
        p.campo(kEsq, y, 120, QStringLiteral("USO EXCLUSIVO DO EMISSOR DO CT-E"), {}, Qt::AlignLeft, hReservado);
        p.campo(kEsq + 120, y, 80, QStringLiteral("RESERVADO AO FISCO"), c_.fisco, Qt::AlignLeft, hReservado);
        // A road CT-e OS is left out here because its data comes as rows from lerRodoviarioOs,
        // whereas a road CT-e shows the RNTRC and a fixed statement in one row.
        const bool rodoviario = c_.modal == QLatin1String("01") && !c_.os;
        // Each row as high as its longest value needs (a ship's containers).
        std::vector<double> alturas;
        for (const LinhaModal& l : c_.linhasModal) alturas.push_back(Pagina::alturaDosCampos(kLarg, l));
        // One row's height is the default, used for the road layout and for the empty frame drawn
        // when the modal has no rows. Otherwise the block is as high as its rows together.
        double hModal = kLinha;
        if (!rodoviario && !alturas.empty()) hModal = std::accumulate(alturas.begin(), alturas.end(), 0.0);
        y -= hModal + 3;
        titulo(p, y, QStringLiteral("INFORMAÇÕES ESPECÍFICAS DO MODAL %1").arg(nomeDe(kModais, c_.modal)));
        if (rodoviario) {
            p.campo(kEsq, y + 3, 45, QStringLiteral("RNTRC DA EMPRESA"), c_.rntrc, Qt::AlignHCenter);
            p.retangulo(kEsq + 45, y + 3, kLarg - 45, hModal);
            p.texto(kEsq + 46, y + 5, kLarg - 47, 4,
                    QStringLiteral("ESTE CONHECIMENTO DE TRANSPORTE ATENDE À LEGISLAÇÃO DE TRANSPORTE RODOVIÁRIO EM VIGOR"),
                    fonte(6.5, true), Qt::AlignHCenter);
        } else if (c_.linhasModal.empty()) {
            p.retangulo(kEsq, y + 3, kLarg, hModal);
        } else {
            double yy = y + 3;
            for (std::size_t i = 0; i < c_.linhasModal.size(); ++i) {
                // Passes on the same heights that were added up for hModal, so the rows end
                // exactly where the space reserved for them does.
                p.campos(kEsq, yy, kLarg, c_.linhasModal[i], alturas[i]);
                yy += alturas[i];
            }
        }
        y -= kAlturaObservacoes + 3;
        // The box takes as much of the running text as it can hold. obs_ keeps the rest for the
        // following pages, so this has to come before the loop in montar() asks whether the text
        // is finished.
        obs_.caixa(p, kEsq, y, kLarg, kAlturaObservacoes, QStringLiteral("OBSERVAÇÕES"));
        return y;
    }

    // Two documents a row, each with its kind, its key or issuer and its series/number;
    // returns the first document left for the next page. The box fills the page down to
    // limite unless the list ends here and preencher is false; fimDocumentos_ is its bottom.
    std::size_t documentos(Pagina& p, double y, double limite, std::size_t primeiro, const QString& tituloBloco,
                           bool preencher)
    {
        titulo(p, y, tituloBloco);
        y += 3;
        const double topo = y, metade = kLarg / 2, lh = 3.3;
        // In each half of 100 the kind takes 12 and the series with the number 24, which leaves 64
        // for the key.
        const double wTipo = 12, wSerie = 24, wChave = metade - wTipo - wSerie;
        const ReportFont fc = fonte(4.8, true), f = fonte(5.8);
        for (int m = 0; m < 2; ++m) {
            const double x = kEsq + m * metade;
            p.texto(x + 0.6, y + 0.5, wTipo, 2.5, QStringLiteral("TIPO DOC"), fc);
            p.texto(x + wTipo, y + 0.5, wChave, 2.5,
                    c_.os ? QStringLiteral("CHAVE DE ACESSO OU EMISSÃO E VALOR")
                          : QStringLiteral("CNPJ/CPF EMITENTE OU CHAVE DE ACESSO"),
                    fc);
            p.texto(x + wTipo + wChave, y + 0.5, wSerie - 0.6, 2.5, QStringLiteral("SÉRIE/NÚMERO"), fc,
                    Qt::AlignRight);
        }
        y += 3.3;
        // Counts whole rows and allows two documents in each: with 34 left, (34 - 0.5) / 3.3 is
        // cut to 10 rows, so 20 documents. The minimum of 2 holds even when there is no room at
        // all, so each call with documents left gets further and the loop in montar() comes to an
        // end.
        const int cabem = std::max(2, 2 * int((limite - y - 0.5) / lh));
        std::size_t i = primeiro;
        for (; i < c_.documentos.size() && int(i - primeiro) < cabem; ++i) {
            const Documento& d = c_.documentos[i];
            const int k = int(i - primeiro);
            // Goes across before going down: the fourth document, k = 3, lands in the right half
            // of the second row.
            const double x = kEsq + (k % 2) * metade, yy = y + (k / 2) * lh;
            p.texto(x + 0.6, yy, wTipo - 0.6, lh, d.tipo, f);
            p.texto(x + wTipo, yy, wChave, lh, d.emitenteOuChave, f);
            p.texto(x + wTipo + wChave, yy, wSerie - 0.6, lh, d.serieNumero, f, Qt::AlignRight);
        }
        // The bottom is the limit when the box must fill the page or documents remain, though
        // never less than two rows below the headings. Otherwise it follows the rows used, rounded
        // up and at least two: five documents give 3 * 3.3 + 0.5 = 10.4. The frame is drawn after
        // the rows because its height is not known earlier.
        const double fundo = preencher || i < c_.documentos.size()
                                 ? std::max(limite, y + 2 * lh)
                                 : y + double(std::max<std::size_t>((i - primeiro + 1) / 2, 2)) * lh + 0.5;
        p.retangulo(kEsq, topo, kLarg, fundo - topo);
        p.linha(kEsq + metade, topo, kEsq + metade, fundo, 0.15);
        fimDocumentos_ = fundo;
        return i;
    }

    // A reference, not a copy: the Conhecimento must outlive the Layout.
    const Conhecimento& c_;
    // Carries the reading position of the observations from the first page's box through the
    // continuation pages.
    TextoCorrido obs_;
    double fimDocumentos_ = 0;
};

}  // namespace

Document MontarDacte(const QString& xmlCteProc, const TPrintSettings& settings)
{
    // Held in a named local because the temporary Layout below refers to it until montar()
    // returns.
    const Conhecimento c = lerConhecimento(xmlCteProc);
    return Layout(c, settings).montar();
}

void TspdCTe::ExportarDACTEParaPDF(const QString& aXML, const QString&, int aFormato, const QString& aArquivo)
{
    // The format and the target file are checked before the XML is read and the pages are built.
    verificarExportacao(QStringLiteral("DACTE"), aFormato, aArquivo);
    exportarPdf(MontarDacte(aXML, DacteSettings), QStringLiteral("DACTE"), aArquivo);
}

void TspdCTe::ImprimirDACTE(const QString& aXML, const QString&, const QString& aNomeImpressora)
{
    imprimir(MontarDacte(aXML, DacteSettings), QStringLiteral("DACTE"), aNomeImpressora);
}

void TspdCTe::VisualizarDACTE(const QString& aXML, const QString&)
{
    visualizar(MontarDacte(aXML, DacteSettings));
}

}  // namespace platform::fiscal
