/*
 * Builds the DAMDFE, the printed companion of an authorised MDF-e, and exports, prints or previews
 * it. The work runs in two stages: lerManifesto copies the XML into a Manifesto of plain strings,
 * tables and rows, then Layout draws that onto pages. The first page carries the header, the
 * modal's block, the observations and the start of the documents' list. Wagons, documents and
 * observations that do not fit go on under a repeated header. Three cursors carry the position
 * from page to page: proximoVagao_, the row index returned by documentos, and the state inside
 * obs_. The TspdMDFe methods lay the document out anew on each call and hand it to the output
 * helpers.
 */
#include "platform/fiscal/Damdfe.h"

#include "platform/fiscal/Code128.h"
#include "platform/fiscal/Danfe.h"
#include "platform/fiscal/DocumentoAuxiliar.h"
#include "platform/report/TextMetrics.h"

#include <algorithm>
#include <vector>

namespace platform::fiscal {
namespace {

using platform::report::Document;
using platform::report::ReportFont;
using platform::report::TextItem;
using platform::report::TextMetrics;
using namespace platform::fiscal::auxiliar;

// The page frame in millimetres: 5 + 200 leaves a right margin of 5 on the 210 width of A4, and
// 292 leaves 5 below on its 297 height. Widths written as literals further down add up to kLarg,
// so a change here means changing them too.
constexpr double kEsq = 5, kLarg = 200, kTopo = 5, kBase = 292;
constexpr double kLinha = Pagina::kAlturaCampo;

// Names for the modal's title line; the choice of drawing routine compares the code itself, not
// this name.
const Nome kModais[] = {{"1", "RODOVIÁRIO"}, {"2", "AÉREO"}, {"3", "AQUAVIÁRIO"}, {"4", "FERROVIÁRIO"}};
const Nome kUnidadesPeso[] = {{"01", "KG"}, {"02", "TON"}};

struct Veiculo { QString placa, uf, rntrc; };
struct Condutor { QString cpf, nome; };
// Filled by position in lerManifesto, supplier before payer, while rodoviario prints the payer's
// column first. Reordering the members would swap the two columns without a compile error, as all
// four are strings.
struct ValePedagio { QString fornecedor, responsavel, comprovante, valor; };
// One row of the documents' list: a town's heading, or up to two keys.
struct LinhaDocumentos {
    // When true, esquerda holds the heading, drawn bold over the full width, and direita stays
    // empty.
    bool municipio = false;
    QString esquerda, direita;
    // Repeated on each row of keys, so that a page starting in the middle of a town can name it
    // without searching backwards.
    QString cabecalho;   // the heading of the town the row belongs to
};

// A table of the modal's block: its name, column widths and captions, and its rows.
struct Tabela {
    QString nome;
    // Relative shares for the tables in tabelasModal, which outroModal scales to the space they
    // get; real widths for the wagons, which are drawn unscaled.
    std::vector<double> larguras;
    QStringList cabecalhos;
    // Each row needs at least as many cells as there are widths, since tabela indexes the cells by
    // column.
    std::vector<QStringList> linhas;
};

// Rows of the table two entries a row, the captions repeated for the second: long lists
// (wagons, barges) take half the height.
Tabela emPares(Tabela t)
{
    // Taken before the widths are doubled below, because it is the cell count of a single entry
    // and pads the last row of an odd list.
    const std::size_t n = t.larguras.size();
    std::vector<QStringList> pares;
    // Five wagons of 6 cells become three rows of 12, the last one ending in 6 empty cells.
    // Without that padding tabela would index past the end of the short row.
    for (std::size_t i = 0; i < t.linhas.size(); i += 2)
        pares.push_back(t.linhas[i] + (i + 1 < t.linhas.size() ? t.linhas[i + 1] : QStringList(qsizetype(n), QString())));
    t.linhas = std::move(pares);
    t.larguras.insert(t.larguras.end(), t.larguras.begin(), t.larguras.end());
    t.cabecalhos += t.cabecalhos;
    return t;
}

// Holds no XML nodes, so it can outlive the parsed document. Tax numbers of drivers and toll
// payers, and the keys, are formatted on reading; the issue and protocol dates, the totals and the
// issuer's number are formatted when drawn.
struct Manifesto {
    std::vector<std::vector<Pagina::Campo>> linhasModal;   // air, water, rail: rows of labelled fields
    std::vector<std::vector<Tabela>> tabelasModal;         // tables side by side, a row of them at a time
    Tabela vagoes;                                         // a train's wagons, continued on further pages
    QString chave, numero, serie, modal, dhEmi, tpAmb, ufIni, ufFim, qrCode;
    QString emitNome, emitFantasia, emitDoc, emitIE;
    Endereco emitEnd;
    QString rntrc, ciot;
    std::vector<Veiculo> veiculos;
    std::vector<Condutor> condutores;
    std::vector<ValePedagio> vales;
    QString qCTe, qNFe, qMDFe, vCarga, cUnid, qCarga;
    QStringList carregamento, percurso;
    QString seguro, infCpl, infAdFisco, lacres;
    std::vector<LinhaDocumentos> documentos;
    QString nProt, dhRecbto;
};

// rntrcDoEmitente is the fallback for a vehicle without an owner's registration, so the issuer's
// RNTRC has to be read before the first call.
Veiculo lerVeiculo(const xmlNode* v, const QString& rntrcDoEmitente)
{
    // A vehicle of a third party carries its owner's RNTRC.
    const QString rntrcDoProprietario = texto(v, "prop/RNTRC");
    return {texto(v, "placa"), texto(v, "UF"), rntrcDoProprietario.isEmpty() ? rntrcDoEmitente : rntrcDoProprietario};
}

// Flattens the towns and their documents into one list of equal-height rows, which lets
// Layout::documentos break the page at a plain index. The order is that of the XML by town, and
// within a town CT-e, then NF-e, then MDF-e.
void lerDocumentos(const xmlNode* infDoc, Manifesto& m)
{
    for (const xmlNode* d : filhos(infDoc, "infMunDescarga")) {
        const QString cabecalho = QStringLiteral("MUNICÍPIO DE DESCARREGAMENTO: %1 (%2)")
                                      .arg(texto(d, "xMunDescarga"), texto(d, "cMunDescarga"));
        // The heading row comes first even when the town lists no documents.
        m.documentos.push_back({true, cabecalho, {}, cabecalho});
        QStringList chaves;
        const struct { const char* grupo; const char* chave; const char* sigla; } tipos[] = {
            {"infCTe", "chCTe", "CT-e"}, {"infNFe", "chNFe", "NF-e"}, {"infMDFeTransp", "chMDFe", "MDF-e"}};
        for (const auto& t : tipos)
            for (const xmlNode* doc : filhos(d, t.grupo))
                chaves << QStringLiteral("%1  %2").arg(QString::fromLatin1(t.sigla), FormatarChaveAcesso(texto(doc, t.chave)));
        // Three keys give two rows, the second with an empty right half. Pairs may mix kinds,
        // hence the CT-e, NF-e or MDF-e prefix put on each key.
        for (qsizetype i = 0; i < chaves.size(); i += 2)
            m.documentos.push_back({false, chaves[i], i + 1 < chaves.size() ? chaves[i + 1] : QString(), cabecalho});
    }
}

// Leaves one row of fields and no tables, so an air manifest goes from these fields straight to
// the loading towns.
void lerAereo(const xmlNode* a, Manifesto& m)
{
    m.linhasModal.push_back({{QStringLiteral("MARCA DE NACIONALIDADE"), texto(a, "nac")},
                             {QStringLiteral("MARCA DE MATRÍCULA"), texto(a, "matr")},
                             {QStringLiteral("NÚMERO DO VOO"), texto(a, "nVoo")},
                             {QStringLiteral("AERÓDROMO DE EMBARQUE"), texto(a, "cAerEmb")},
                             {QStringLiteral("AERÓDROMO DE DESTINO"), texto(a, "cAerDes")},
                             {QStringLiteral("DATA DO VOO"), data(texto(a, "dVoo"))}});
}

// Produces two rows of fields, then the terminals side by side, then the convoy if there is one.
// outroModal draws them in the order they are pushed.
void lerAquaviario(const xmlNode* a, Manifesto& m)
{
    m.linhasModal.push_back({{QStringLiteral("IRIN DA EMBARCAÇÃO"), texto(a, "irin"), 1},
                             {QStringLiteral("TIPO DE EMBARCAÇÃO"), texto(a, "tpEmb"), 1},
                             {QStringLiteral("CÓDIGO DA EMBARCAÇÃO"), texto(a, "cEmbar"), 1.2},
                             {QStringLiteral("NOME DA EMBARCAÇÃO"), texto(a, "xEmbar"), 2},
                             {QStringLiteral("NÚMERO DA VIAGEM"), texto(a, "nViag"), 1}});
    m.linhasModal.push_back({{QStringLiteral("PORTO DE EMBARQUE"), texto(a, "cPrtEmb")},
                             {QStringLiteral("PORTO DE DESTINO"), texto(a, "cPrtDest")},
                             {QStringLiteral("PORTO DE TRANSBORDO"), texto(a, "prtTrans")},
                             {QStringLiteral("TIPO DE NAVEGAÇÃO"), nomeDe(kNavegacoes, texto(a, "tpNav"))}});
    // Both kinds of terminal share one shape and differ in element names and title. An empty list
    // still yields a table, which is drawn with one blank row so that the pair keeps its place.
    const auto terminais = [&](const char* grupo, const char* codigo, const char* nome, const QString& titulo) {
        Tabela t{titulo, {25, 75}, {QStringLiteral("CÓDIGO"), QStringLiteral("NOME")}, {}};
        for (const xmlNode* n : filhos(a, grupo)) t.linhas.push_back({texto(n, codigo), texto(n, nome)});
        return t;
    };
    m.tabelasModal.push_back(
        {terminais("infTermCarreg", "cTermCarreg", "xTermCarreg", QStringLiteral("TERMINAIS DE CARREGAMENTO")),
         terminais("infTermDescarreg", "cTermDescarreg", "xTermDescarreg", QStringLiteral("TERMINAIS DE DESCARREGAMENTO"))});
    Tabela comboio{QStringLiteral("EMBARCAÇÕES DO COMBOIO"), {30, 70}, {QStringLiteral("CÓDIGO"), QStringLiteral("BALSA")}, {}};
    for (const xmlNode* e : filhos(a, "infEmbComb")) comboio.linhas.push_back({texto(e, "cEmbComb"), texto(e, "xBalsa")});
    // Unlike the terminals, an empty convoy is left out. It goes in a row of its own, so it gets
    // the full width, which the doubled columns of emPares need.
    if (!comboio.linhas.empty()) m.tabelasModal.push_back({emPares(std::move(comboio))});
}

// The wagons go to m.vagoes rather than tabelasModal, because tables there are drawn whole on the
// first page while a train may run over several.
void lerFerroviario(const xmlNode* f, Manifesto& m)
{
    const xmlNode* trem = filho(f, "trem");
    m.linhasModal.push_back({{QStringLiteral("PREFIXO DO TREM"), texto(trem, "xPref"), 1},
                             {QStringLiteral("DATA E HORA DE LIBERAÇÃO DO TREM"), dataHora(texto(trem, "dhTrem")), 1.4},
                             {QStringLiteral("ORIGEM DO TREM"), texto(trem, "xOri"), 1.3},
                             {QStringLiteral("DESTINO DO TREM"), texto(trem, "xDest"), 1.3},
                             {QStringLiteral("QTD. DE VAGÕES"), texto(trem, "qVag"), 0.8, Qt::AlignHCenter}});
    // The widths add up to 100, and emPares doubles them to 200, which is kLarg. Layout::vagoes
    // passes them on unscaled, so a changed column has to be made up for in another.
    Tabela vagoes{QStringLiteral("VAGÕES"),
                  {24, 10, 10, 18, 19, 19},
                  {QStringLiteral("SÉRIE / NÚMERO"), QStringLiteral("TIPO"), QStringLiteral("SEQ."), QStringLiteral("PESO BC (TON)"),
                   QStringLiteral("PESO REAL (TON)"), QStringLiteral("TU (TON)")},
                  {}};
    for (const xmlNode* v : filhos(f, "vag"))
        vagoes.linhas.push_back({texto(v, "serie") + QLatin1Char(' ') + texto(v, "nVag"), texto(v, "tpVag"), texto(v, "nSeq"),
                                 numero(texto(v, "pesoBC"), 3, 3), numero(texto(v, "pesoR"), 3, 3), numero(texto(v, "TU"), 3, 3)});
    m.vagoes = emPares(std::move(vagoes));
}

// Reads what is printed into a Manifesto, and raises EFiscal when the QR code text is missing,
// before any page is laid out.
Manifesto lerManifesto(const QString& xml)
{
    const XmlAutorizado x(xml, kMDFe);
    const xmlNode* inf = x.inf;
    Manifesto m;
    m.chave = x.chave;
    m.qrCode = texto(x.supl, "qrCodMDFe");
    if (m.qrCode.isEmpty())
        throw EFiscal(QStringLiteral("O XML do MDF-e não contém o QR Code de consulta (infMDFeSupl/qrCodMDFe)."));
    const xmlNode* ide = filho(inf, "ide");
    m.numero = texto(ide, "nMDF");
    m.serie = texto(ide, "serie");
    m.modal = texto(ide, "modal");
    m.dhEmi = texto(ide, "dhEmi");
    m.tpAmb = texto(ide, "tpAmb");
    m.ufIni = texto(ide, "UFIni");
    m.ufFim = texto(ide, "UFFim");
    for (const xmlNode* c : filhos(ide, "infMunCarrega")) m.carregamento << texto(c, "xMunCarrega");
    for (const xmlNode* p : filhos(ide, "infPercurso")) m.percurso << texto(p, "UFPer");

    const xmlNode* emitente = filho(inf, "emit");
    m.emitNome = texto(emitente, "xNome");
    m.emitFantasia = texto(emitente, "xFant");
    m.emitDoc = documento(emitente);
    m.emitIE = texto(emitente, "IE");
    m.emitEnd = lerEndereco(filho(emitente, "enderEmit"));

    const xmlNode* infModal = filho(inf, "infModal");
    // The readers are chosen by the element present under infModal, whereas Layout::modal chooses
    // the drawing by the code in ide/modal.
    if (const xmlNode* a = filho(infModal, "aereo")) lerAereo(a, m);
    if (const xmlNode* a = filho(infModal, "aquav")) lerAquaviario(a, m);
    if (const xmlNode* f = filho(infModal, "ferrov")) lerFerroviario(f, m);
    const xmlNode* rodo = filho(infModal, "rodo");
    const xmlNode* antt = filho(rodo, "infANTT");
    // Has to precede the vehicles below, which take this number when they name no owner's.
    m.rntrc = texto(antt, "RNTRC");
    QStringList ciots;
    for (const xmlNode* c : filhos(antt, "infCIOT")) ciots << texto(c, "CIOT");
    m.ciot = ciots.join(QStringLiteral(", "));
    // The payer is a company or a person: the CPF is taken when the CNPJ is empty, and both end up
    // in the same column.
    for (const xmlNode* d : filhos(filho(antt, "valePed"), "disp"))
        m.vales.push_back({docFormatado(texto(d, "CNPJForn")), docFormatado(texto(d, "CNPJPg").isEmpty() ? texto(d, "CPFPg") : texto(d, "CNPJPg")),
                           texto(d, "nCompra"), texto(d, "vValePed")});
    const xmlNode* tracao = filho(rodo, "veicTracao");
    // The test keeps a manifest without a towing vehicle from gaining a blank row. The towing
    // vehicle is added before the trailers and so heads the table.
    if (tracao) m.veiculos.push_back(lerVeiculo(tracao, m.rntrc));
    for (const xmlNode* r : filhos(rodo, "veicReboque")) m.veiculos.push_back(lerVeiculo(r, m.rntrc));
    // Drivers are children of the towing vehicle, not of the trailers or of rodo.
    for (const xmlNode* c : filhos(tracao, "condutor")) m.condutores.push_back({docFormatado(texto(c, "CPF")), texto(c, "xNome")});

    lerDocumentos(filho(inf, "infDoc"), m);

    const xmlNode* tot = filho(inf, "tot");
    m.qCTe = texto(tot, "qCTe");
    m.qNFe = texto(tot, "qNFe");
    m.qMDFe = texto(tot, "qMDFe");
    m.vCarga = texto(tot, "vCarga");
    m.cUnid = nomeDe(kUnidadesPeso, texto(tot, "cUnid"));
    m.qCarga = texto(tot, "qCarga");

    QStringList seguros;
    // One line per policy, with its endorsement numbers joined by commas; two seg elements thus
    // give two lines in the insurance field.
    for (const xmlNode* s : filhos(inf, "seg")) {
        QStringList averbacoes;
        for (const xmlNode* a : filhos(s, "nAver")) averbacoes << conteudo(a);
        seguros << QStringLiteral("%1 - APÓLICE %2 - AVERBAÇÃO %3")
                       .arg(texto(s, "infSeg/xSeg"), texto(s, "nApol"), averbacoes.join(QStringLiteral(", ")));
    }
    m.seguro = seguros.join(QLatin1Char('\n'));
    QStringList lacres;
    for (const xmlNode* l : filhos(inf, "lacres")) lacres << texto(l, "nLacre");
    m.lacres = lacres.join(QStringLiteral(", "));
    const xmlNode* adic = filho(inf, "infAdic");
    m.infCpl = texto(adic, "infCpl");
    m.infAdFisco = texto(adic, "infAdFisco");
    m.nProt = texto(x.prot, "nProt");
    m.dhRecbto = texto(x.prot, "dhRecbto");
    return m;
}

void titulo(Pagina& p, double y, const QString& s) { p.texto(kEsq, y, kLarg, 3, s, fonte(6, true)); }

// Shared by tabela, which draws the rows, and Layout::vagoes, which counts how many fit; separate
// values would let the wagons run past the limit.
constexpr double kLinhaTabela = 3.3;

// A small table: column captions, then one row per entry; returns its bottom.
double tabela(Pagina& p, double x, double y, double w, const QString& nome, const std::vector<double>& larguras,
              const QStringList& cabecalhos, const std::vector<QStringList>& linhas, int minimoLinhas = 2)
{
    // The title and captions take 5.6, then each row 3.3. The minimum leaves blank rows in short
    // tables: one vehicle with a minimum of two gives 5.6 + 2 * 3.3 = 12.2.
    const double lh = kLinhaTabela;
    const int n = std::max(int(linhas.size()), minimoLinhas);
    const double h = 5.6 + n * lh;
    p.retangulo(x, y, w, h);
    p.texto(x + 0.6, y + 0.3, w - 1.2, 2.4, nome, fonte(5, true));
    double xc = x;
    // Columns are laid from the left without checking the sum of the widths against w, so the
    // caller has to make them match the frame.
    for (std::size_t c = 0; c < larguras.size(); ++c) {
        p.texto(xc + 0.6, y + 2.7, larguras[c] - 1.2, 2.4, cabecalhos[qsizetype(c)], fonte(4.8));
        for (std::size_t r = 0; r < linhas.size(); ++r)
            p.texto(xc + 0.6, y + 5.4 + double(r) * lh, larguras[c] - 1.2, lh, linhas[r][qsizetype(c)], fonte(6.5));
        xc += larguras[c];
    }
    return y + h;
}

// Keeps a reference to the Manifesto, which has to outlive it, and serves for one document: montar
// moves the result out, and the wagon and observation cursors are not reset.
class Layout : private Montagem {
public:
    Layout(const Manifesto& m, const TPrintSettings& s)
        : Montagem(QStringLiteral("DAMDFE"), m.chave, s),
          m_(m),
          obs_(observacoes(m), fonte(6.5), kLarg - 1.6),
          hObs_(std::clamp(obs_.alturaRestante() + 1.5, 12.0, 40.0))
    {
    }

    // The first page ends with the documents; documents, then observations, that do not
    // fit go on to further pages.
    Document montar()
    {
        std::size_t proximo = 0;
        // Runs at least once, so a manifest without documents still gets its page. Both vagoes and
        // documentos draw one row or more whenever they have any left, so their cursors advance
        // and those parts of the loop condition come to an end.
        do {
            Pagina p(doc_.pages.emplace_back());
            double y = cabecalho(p, kTopo);
            const bool primeira = doc_.pages.size() == 1;
            if (primeira) y = modal(p, y);
            // Remaining wagons come first on a further page, so the order of the first page holds:
            // wagons, documents, observations.
            if (!primeira && proximoVagao_ < m_.vagoes.linhas.size())
                y = vagoes(p, y, kBase, QStringLiteral("VAGÕES (CONTINUAÇÃO)")) + 1;
            // Under wagons that filled the page the documents wait for the next one.
            if (primeira || (proximo < m_.documentos.size() && y < kBase - 15)) {
                // On the first page the frame runs to the foot. On later pages it closes under its
                // last row while observations are still waiting, so that they can start on the
                // same page.
                proximo = documentos(p, y, proximo, primeira || obs_.terminado());
                // The return value of documentos is a row index, so the vertical position comes
                // through fimDocumentos_ instead.
                y = fimDocumentos_ + 1;
            }
            // Observations wait until both lists are finished, otherwise their text would split a
            // list in two. The first page is excluded because its box was already drawn by modal.
            if (!primeira && proximo >= m_.documentos.size() && proximoVagao_ >= m_.vagoes.linhas.size())
                obs_.continuar(p, kEsq, y, kLarg, kBase, QStringLiteral("OBSERVAÇÕES (CONTINUAÇÃO)"));
        } while (proximo < m_.documentos.size() || !obs_.terminado() || proximoVagao_ < m_.vagoes.linhas.size());
        // The number of pages is known only now, so the sheet cells that cabecalho left empty are
        // filled here, the second of three pages reading 2/3.
        numerarFolhas(doc_, folhas_, QStringLiteral("%1/%2"));
        return std::move(doc_);
    }

private:
    // Static and fed by parameter because the constructor calls it while the members are still
    // being initialised. Empty parts are skipped and leave no blank lines; the order is
    // complementary text, seals, then the tax authority's notes.
    static QString observacoes(const Manifesto& m)
    {
        QStringList obs;
        if (!m.infCpl.isEmpty()) obs << m.infCpl;
        if (!m.lacres.isEmpty()) obs << QStringLiteral("LACRES: ") + m.lacres;
        if (!m.infAdFisco.isEmpty()) obs << QStringLiteral("INFORMAÇÕES ADICIONAIS DE INTERESSE DO FISCO: ") + m.infAdFisco;
        return obs.join(QLatin1Char('\n'));
    }

    // Drawn on each page, and returns the position where the content starts. From the top at 5 it
    // adds 36 for the issuer, 8 for the title, one line of fields and 23 for the key, plus 5.5
    // when the test notice is shown.
    double cabecalho(Pagina& p, double y)
    {
        const double h = 36, wQr = 36, wEmit = kLarg - wQr;
        p.retangulo(kEsq, y, wEmit, h);
        double xTexto = kEsq + 2, wTexto = wEmit - 4;
        // With a logo the issuer's text moves 33 to the right and narrows by the same amount, from
        // 160 to 127, so it still ends before the QR code.
        if (!logo_.isNull()) {
            p.imagem({kEsq + 2, y + 3, 30, 30}, logo_);
            xTexto += 33;
            wTexto -= 33;
        }
        p.texto(xTexto, y + 3, wTexto, 6, m_.emitNome, fonte(10, true));
        const Endereco& e = m_.emitEnd;
        QStringList linhas = {
            QStringLiteral("CNPJ: %1    INSCRIÇÃO ESTADUAL: %2").arg(docFormatado(m_.emitDoc), m_.emitIE),
            logradouro(e) + QStringLiteral(" - ") + e.bairro,
            QStringLiteral("%1 - %2    CEP: %3").arg(e.mun, e.uf, cep(e.cep)),
        };
        if (!e.fone.isEmpty()) linhas << QStringLiteral("Fone: ") + telefone(e.fone);
        if (!m_.rntrc.isEmpty()) linhas << QStringLiteral("RNTRC: ") + m_.rntrc;
        p.texto(xTexto, y + 10, wTexto, h - 11, linhas.join(QLatin1Char('\n')), fonte(7.5));
        p.retangulo(kEsq + wEmit, y, wQr, h);
        p.qrCode(kEsq + wEmit + 1, y + 1, wQr - 2, m_.qrCode, QStringLiteral("o MDF-e"));
        y += h;

        p.retangulo(kEsq, y, kLarg, 8);
        p.texto(kEsq, y + 1.8, kLarg, 5, QStringLiteral("DAMDFE - Documento Auxiliar de Manifesto Eletrônico de Documentos Fiscais"),
                fonte(10, true), Qt::AlignHCenter);
        y += 8;

        const QString emissao = dataHora(m_.dhEmi);
        // The seven cells of this line are 20, 18, 32, 16, 44, 35 and 35 wide, 200 in all;
        // widening one means moving those after it.
        p.campo(kEsq, y, 20, QStringLiteral("MODELO"), QStringLiteral("58"), Qt::AlignHCenter);
        p.campo(kEsq + 20, y, 18, QStringLiteral("SÉRIE"), m_.serie, Qt::AlignHCenter);
        p.campo(kEsq + 38, y, 32, QStringLiteral("NÚMERO"), numeroNota(m_.numero), Qt::AlignHCenter);
        p.retangulo(kEsq + 70, y, 16, kLinha);
        p.texto(kEsq + 70.6, y + 0.3, 14.8, 2.4, QStringLiteral("FL"), fonte(4.8));
        // Placed empty and remembered in folhas_, since the total of pages is not known while the
        // header is drawn.
        folhas_.push_back(p.texto(kEsq + 70.6, y + 2.9, 14.8, 4, QString(), fonte(7.5), Qt::AlignHCenter));
        p.campo(kEsq + 86, y, 44, QStringLiteral("DATA E HORA DE EMISSÃO"), emissao, Qt::AlignHCenter);
        p.campo(kEsq + 130, y, 35, QStringLiteral("UF CARREGAMENTO"), m_.ufIni, Qt::AlignHCenter);
        p.campo(kEsq + 165, y, 35, QStringLiteral("UF DESCARREGAMENTO"), m_.ufFim, Qt::AlignHCenter);
        y += kLinha;

        const double wBarras = 110;
        // The bar code on the left, the key and the protocol beside it.
        p.chaveDeAcesso(kEsq, y, wBarras, 14, m_.chave, barras_);
        const QString autorizacao = dataHora(m_.dhRecbto);
        p.campo(kEsq + wBarras, y, kLarg - wBarras, QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"),
                m_.nProt + QStringLiteral(" - ") + autorizacao, Qt::AlignHCenter, 11);
        // Second of two boxes 11 high stacked beside the bar code; together they make 22, and the
        // step of 23 below leaves a gap of 1.
        p.retangulo(kEsq + wBarras, y + 11, kLarg - wBarras, 11);
        p.texto(kEsq + wBarras + 1, y + 12.5, kLarg - wBarras - 2, 9,
                QStringLiteral("Consulte em https://dfe-portal.svrs.rs.gov.br/MDFE/Consulta ou pelo QR Code acima"),
                fonte(6.5), Qt::AlignHCenter);
        y += 23;
        // Code 2 is the test environment. The notice takes its own height, so all that follows on
        // the page moves down with it.
        if (m_.tpAmb == QLatin1String("2")) {
            ReportFont aviso = fonte(9, true);
            aviso.color = QColor(150, 150, 150);
            p.texto(kEsq, y, kLarg, 5, QStringLiteral("MDF-E EMITIDO EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"), aviso,
                    Qt::AlignHCenter);
            y += 5.5;
        }
        return y;
    }

    // Draws the middle of the first page from the totals down to the observations, and returns the
    // top of the documents' list. Its height varies with the modal's tables, the wagons and hObs_.
    double modal(Pagina& p, double y)
    {
        p.texto(kEsq, y, kLarg, 4.5, QStringLiteral("MODAL %1 DE CARGA").arg(nomeDe(kModais, m_.modal)), fonte(8, true));
        y += 4.5;
        const double w = kLarg / 5;
        // A total missing from the XML is printed as 0 rather than left blank, here and in the
        // next two cells.
        p.campo(kEsq, y, w, QStringLiteral("QTD. CT-E"), m_.qCTe.isEmpty() ? QStringLiteral("0") : m_.qCTe, Qt::AlignHCenter);
        p.campo(kEsq + w, y, w, QStringLiteral("QTD. NF-E"), m_.qNFe.isEmpty() ? QStringLiteral("0") : m_.qNFe, Qt::AlignHCenter);
        p.campo(kEsq + 2 * w, y, w, QStringLiteral("QTD. MDF-E"), m_.qMDFe.isEmpty() ? QStringLiteral("0") : m_.qMDFe,
                Qt::AlignHCenter);
        p.campo(kEsq + 3 * w, y, w, QStringLiteral("PESO TOTAL (%1)").arg(m_.cUnid), numero(m_.qCarga, 2, 4), Qt::AlignRight);
        p.campo(kEsq + 4 * w, y, w, QStringLiteral("VALOR TOTAL DA CARGA"), numero(m_.vCarga), Qt::AlignRight);
        y += kLinha + 1;
        // Code 1 has its own fixed form; any other code takes the general one, which draws
        // whatever rows and tables the readers left.
        y = m_.modal == QLatin1String("1") ? rodoviario(p, y) : outroModal(p, y);
        p.campo(kEsq, y, kLarg, QStringLiteral("SEGURO DA CARGA"), m_.seguro);
        y += kLinha + 1;
        // Long observations go on after the documents, on a further page.
        return obs_.caixa(p, kEsq, y, kLarg, hObs_, QStringLiteral("OBSERVAÇÕES")) + 1;
    }

    // The literal widths fit their frames: 40 + 15 + 45 and 35 + 65 fill the two halves of 100,
    // and 55 + 55 + 55 + 35 the full 200.
    double rodoviario(Pagina& p, double y)
    {
        std::vector<QStringList> veiculos, condutores, vales;
        for (const Veiculo& v : m_.veiculos) veiculos.push_back({v.placa, v.uf, v.rntrc});
        for (const Condutor& c : m_.condutores) condutores.push_back({c.cpf, c.nome});
        for (const ValePedagio& v : m_.vales) vales.push_back({v.responsavel, v.fornecedor, v.comprovante, numero(v.valor)});
        const double meio = kLarg / 2;
        const double fimV = tabela(p, kEsq, y, meio, QStringLiteral("VEÍCULOS"), {40, 15, 45},
                                   {QStringLiteral("PLACA"), QStringLiteral("UF"), QStringLiteral("RNTRC")}, veiculos);
        const double fimC = tabela(p, kEsq + meio, y, meio, QStringLiteral("CONDUTORES"), {35, 65},
                                   {QStringLiteral("CPF"), QStringLiteral("NOME")}, condutores);
        // The tables side by side may differ in height. Three vehicles take 15.5 and one driver
        // 12.2, so the toll table starts below the taller one.
        y = std::max(fimV, fimC);
        y = tabela(p, kEsq, y, kLarg, QStringLiteral("VALE PEDÁGIO"), {55, 55, 55, 35},
                   {QStringLiteral("CNPJ DO RESPONSÁVEL"), QStringLiteral("CNPJ DA FORNECEDORA"), QStringLiteral("Nº DO COMPROVANTE"),
                    QStringLiteral("VALOR")},
                   vales, 1);
        p.campo(kEsq, y, 50, QStringLiteral("CIOT"), m_.ciot);
        p.campo(kEsq + 50, y, 80, QStringLiteral("MUNICÍPIOS DE CARREGAMENTO"), m_.carregamento.join(QStringLiteral(", ")));
        p.campo(kEsq + 130, y, 70, QStringLiteral("PERCURSO (UF)"), percursoUf());
        return y + kLinha;
    }

    // The route includes both ends: from SP to BA through MG reads SP > MG > BA, and without
    // states in between SP > BA. The states keep the order of the XML.
    QString percursoUf() const
    {
        return (QStringList{m_.ufIni} + m_.percurso + QStringList{m_.ufFim}).join(QStringLiteral(" > "));
    }

    // Air, water and rail: the modal's fields, its tables side by side, then the loading
    // towns and the route.
    double outroModal(Pagina& p, double y)
    {
        for (const auto& linha : m_.linhasModal) {
            p.campos(kEsq, y, kLarg, linha);
            y += kLinha;
        }
        for (const std::vector<Tabela>& lado : m_.tabelasModal) {
            // The tables of a row start at the same height and the next row starts under the
            // tallest, so fim collects the largest bottom.
            double fim = y, x = kEsq;
            for (const Tabela& t : lado) {
                const double w = kLarg / double(lado.size());
                double total = 0;
                for (double l : t.larguras) total += l;
                // Scales the shares to the table's real width. In a pair each table gets 100, so
                // 25 and 75 stay as they are; the convoy's 30, 70, 30, 70 fill the 200 of a table
                // on its own.
                std::vector<double> larguras;
                for (double l : t.larguras) larguras.push_back(l * w / total);
                fim = std::max(fim, tabela(p, x, y, w, t.nome, larguras, t.cabecalhos, t.linhas, 1));
                x += w;
            }
            y = fim;
        }
        // A long train leaves room on the first page for what follows it (towns, insurance,
        // observations) and a few documents.
        if (!m_.vagoes.linhas.empty()) y = vagoes(p, y, kBase - 2 * kLinha - hObs_ - 20, QStringLiteral("VAGÕES"));
        p.campos(kEsq, y, kLarg,
                 {{QStringLiteral("MUNICÍPIOS DE CARREGAMENTO"), m_.carregamento.join(QStringLiteral(", ")), 13},
                  {QStringLiteral("PERCURSO (UF)"), percursoUf(), 7}});
        return y + kLinha;
    }

    // The wagons not yet drawn that fit above limite (one row at least); returns the bottom.
    double vagoes(Pagina& p, double y, double limite, const QString& nome)
    {
        const Tabela& t = m_.vagoes;
        // With 100 left, (100 - 5.6) / 3.3 gives 28 whole rows, or 56 wagons at two a row. The
        // minimum of one keeps the cursor moving, and montar from looping, even where no row fits.
        const auto cabem = std::max<std::ptrdiff_t>(1, std::ptrdiff_t((limite - y - 5.6) / kLinhaTabela));
        const auto inicio = t.linhas.begin() + std::ptrdiff_t(proximoVagao_);
        // Compares the distance to the end before adding, so the iterator never goes past the last
        // row.
        const auto fim = t.linhas.end() - inicio > cabem ? inicio + cabem : t.linhas.end();
        // Moved past the rows about to be drawn; montar reads it to decide whether another page is
        // needed.
        proximoVagao_ = std::size_t(fim - t.linhas.begin());
        return tabela(p, kEsq, y, kLarg, nome, t.larguras, t.cabecalhos, std::vector<QStringList>(inicio, fim), 1);
    }

    // Returns the first row left for the next page; the box fills the page unless the list
    // ends here and preencher is false. fimDocumentos_ is its bottom.
    std::size_t documentos(Pagina& p, double y, std::size_t primeiro, bool preencher)
    {
        // A first row of 0 means the list is starting; anything else is a continuation.
        titulo(p, y, primeiro == 0 ? QStringLiteral("DOCUMENTOS VINCULADOS POR MUNICÍPIO DE DESCARREGAMENTO")
                                   : QStringLiteral("DOCUMENTOS VINCULADOS (CONTINUAÇÃO)"));
        y += 3;
        const double topo = y, lh = 3.6, meio = kLarg / 2;
        y += 0.5;
        // A town whose keys began on the page before is named again.
        if (primeiro < m_.documentos.size() && !m_.documentos[primeiro].municipio) {
            p.texto(kEsq + 1, y + 0.3, kLarg - 2, lh, m_.documentos[primeiro].cabecalho + QStringLiteral(" (CONTINUAÇÃO)"),
                    fonte(6.5, true));
            y += lh;
        }
        std::size_t i = primeiro;
        for (; i < m_.documentos.size(); ++i) {
            // A town's heading is not left alone at the foot of a page.
            const double precisa = m_.documentos[i].municipio ? 2 * lh : lh;
            // The first row is drawn even when there is no room, so each call makes progress and
            // montar's loop can end.
            if (y + precisa > kBase && i > primeiro) break;
            const LinhaDocumentos& l = m_.documentos[i];
            if (l.municipio) {
                p.texto(kEsq + 1, y + 0.3, kLarg - 2, lh, l.esquerda, fonte(6.5, true));
            } else {
                p.texto(kEsq + 1, y + 0.3, meio - 2, lh, l.esquerda, fonte(6.5));
                p.texto(kEsq + meio + 1, y + 0.3, meio - 2, lh, l.direita, fonte(6.5));
            }
            y += lh;
        }
        // A frame that fills the page ends at the foot, or lower if the forced first row went
        // beyond it. Otherwise it closes just under the list, never less than two rows high.
        fimDocumentos_ = preencher || i < m_.documentos.size() ? std::max(kBase, y) : std::max(y + 0.5, topo + 2 * lh);
        p.retangulo(kEsq, topo, kLarg, fimDocumentos_ - topo);
        return i;
    }

    const Manifesto& m_;
    TextoCorrido obs_;
    // Also reserved by outroModal when it limits the wagons on the first page, so it has to be
    // fixed before drawing starts.
    const double hObs_;   // the observations' box on the first page
    double fimDocumentos_ = 0;
    // Index of the first wagon row not yet drawn, counted in rows of two wagons; it keeps its
    // value between pages.
    std::size_t proximoVagao_ = 0;
};

}  // namespace

// The Manifesto stays in a local variable because Layout refers to it without copying. An EFiscal
// from the reading passes straight to the caller.
Document MontarDamdfe(const QString& xmlMdfeProc, const TPrintSettings& settings)
{
    const Manifesto m = lerManifesto(xmlMdfeProc);
    return Layout(m, settings).montar();
}

// The export is checked before the document is built, so a refused one costs no parsing or layout.
void TspdMDFe::ExportarMDFe(const QString& aXML, const QString& aArquivo)
{
    verificarExportacao(QStringLiteral("DAMDFE"), 1, aArquivo);
    exportarPdf(MontarDamdfe(aXML, DAMDFESettings), QStringLiteral("DAMDFE"), aArquivo);
}

// The second argument is ignored; the layout comes from DAMDFESettings alone.
void TspdMDFe::ImprimirMDFe(const QString& aXML, const QString&, const QString& aNomeImpressora)
{
    imprimir(MontarDamdfe(aXML, DAMDFESettings), QStringLiteral("DAMDFE"), aNomeImpressora);
}

void TspdMDFe::VisualizarMDFe(const QString& aXML)
{
    visualizar(MontarDamdfe(aXML, DAMDFESettings));
}

}  // namespace platform::fiscal
