// The conference copies of the documents the authority has not authorised: one page group per
// note with its issuer, recipient, items and instalments, titled "Documento para Conferência"
// ("Documento Cancelado" for a cancelled note printed with the company's stamp), read from the
// database under NORVA.CLAUSULA_IN key 5. Both managers show them the same way; only where the
// authorised documents come from differs.

#include "U_eDoc_Gerenciador.h"
#include "U_eDoc_Gerenciador_Impressao.h"

#include "edoc_control/SituacaoNota.h"
#include "framework/U_NORVA.h"
#include "framework/U_Preview.h"
#include "platform/data/DocumentText.h"
#include "platform/report/Devices.h"
#include "platform/report/Report.h"
#include "platform/ui/Dialogs.h"

#include <QLocale>

#include <memory>
#include <vector>

namespace edoc_manager {

namespace report = platform::report;

namespace {

using impressao::campo;
using impressao::fonte;

}  // namespace

namespace {

// The notes under key 5 with their issuer and items, one row per item.
void sqlConferenciaNota(data::Query& q)
{
    // SQL.Add appends, so this must run once per query object. A second call on the same query
    // would leave the whole SELECT in it twice.
    q.DatabaseName = QStringLiteral("Data_Base");
    q.SQL.Add("SELECT N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO, N.SERIE, N.DATA_EMISSAO, N.SITUACAO,");
    // SITUACAO_NOTA is the status the report prints, built by a shared SQL expression over alias
    // N. The raw SITUACAO code is selected beside it.
    q.SQL.Add("       " + edoc_control::sqlSituacaoNota(QStringLiteral("N")) + " SITUACAO_NOTA,");
    q.SQL.Add("       E.RAZAO_SOCIAL EMITENTE, E.CGC CNPJ_EMITENTE, N.NOME_DEST,");
    // A note not yet built for the authority has no recipient document of its own yet: the
    // recipient's registry has it.
    q.SQL.Add("       NVL(N.CNPJ_CPF_DEST, D.CGC_CPF) CNPJ_CPF_DEST, N.VALOR_TOTAL,");
    q.SQL.Add("       I.NUMERO_ITEM, I.CODIGO_PRODUTO, I.DESCRICAO, I.NCM, I.CFOP, I.UNIDADE_MEDIDA, I.QUANTIDADE,");
    q.SQL.Add("       I.VALOR_UNITARIO, I.TOTAL_ITEM");
    q.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N");
    q.SQL.Add("  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA");
    q.SQL.Add("  LEFT JOIN NORVA_VEN.ENTIDADE D ON D.ID_ENTIDADE = N.ID_ENTIDADE_DEST");
    // The outer join keeps a note without items: it comes back as one row with null item columns,
    // so its header and instalments can still print.
    q.SQL.Add("  LEFT JOIN NORVA_NFE.ITEM_NOTA I ON I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL");
    // The caller has to fill key 5 before the query is opened. Nothing here writes to or clears
    // that table.
    q.SQL.Add(" WHERE N.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 5)");
    // The report breaks its groups on ID_NOTA_FISCAL, so the rows of a note must be adjacent. The
    // id follows the number in the sort because two notes may share a number, and their items
    // would otherwise be interleaved.
    q.SQL.Add(" ORDER BY N.NUMERO_DOCUMENTO, N.ID_NOTA_FISCAL, I.NUMERO_ITEM");
    for (const char* c : {"CNPJ_EMITENTE", "CNPJ_CPF_DEST"}) q.SetFieldSetup(QString::fromLatin1(c), data::showAsCnpjCpf);
}

// One item column: its left edge and width, heading, dataset field and display format. An empty
// format also takes part in the choice of alignment, so it must be "" and not null.
struct ColunaItem {
    double x, w;
    const char *titulo, *campo, *formato;
};

// The wording of a conference report: goods (DANFE) or services (NFS-e).
struct LayoutConferencia {
    const char* titulo;
    const char* emitente;
    const char* destinatario;
    std::vector<ColunaItem> colunas;
};

// Each column starts one unit after the previous one ends: CÓDIGO covers 9 to 31 and DESCRIÇÃO
// starts at 32. The last ends at 173 + 17 = 190, the width of the rule under the headings.
// Widening one column means moving those after it.
const LayoutConferencia kLayoutNFe{"Conferência de NF-e", "EMITENTE", "DESTINATÁRIO / REMETENTE",
                                   {{0, 8, "ITEM", "NUMERO_ITEM", "0"},
                                    {9, 22, "CÓDIGO", "CODIGO_PRODUTO", ""},
                                    {32, 68, "DESCRIÇÃO", "DESCRICAO", ""},
                                    {101, 16, "NCM", "NCM", ""},
                                    {118, 10, "CFOP", "CFOP", "0"},
                                    {129, 8, "UN", "UNIDADE_MEDIDA", ""},
                                    {138, 17, "QUANT.", "QUANTIDADE", "#,0.0000"},
                                    {156, 16, "V. UNIT.", "VALOR_UNITARIO", "#,0.00"},
                                    {173, 17, "V. TOTAL", "TOTAL_ITEM", "#,0.00"}}};
// Without NCM and CFOP the description takes their room: 68 + 1 + 16 + 1 + 10 = 96. UN and the
// columns after it therefore keep the same positions as in the goods layout.
const LayoutConferencia kLayoutNFSe{"Conferência de NFS-e", "PRESTADOR DE SERVIÇOS", "TOMADOR DE SERVIÇOS",
                                    {{0, 8, "ITEM", "NUMERO_ITEM", "0"},
                                     {9, 22, "CÓDIGO", "CODIGO_PRODUTO", ""},
                                     {32, 96, "DISCRIMINAÇÃO DOS SERVIÇOS", "DESCRICAO", ""},
                                     {129, 8, "UN", "UNIDADE_MEDIDA", ""},
                                     {138, 17, "QUANT.", "QUANTIDADE", "#,0.0000"},
                                     {156, 16, "V. UNIT.", "VALOR_UNITARIO", "#,0.00"},
                                     {173, 17, "V. TOTAL", "TOTAL_ITEM", "#,0.00"}}};

// What the form keeps of a conference report: its three title labels and its logo.
struct PecasConferencia {
    // These point into the report that was built and are not owned here, so they are valid only as
    // long as that report lives.
    report::Label *titulo1 = nullptr, *titulo2 = nullptr, *titulo3 = nullptr;
    report::Picture* logo = nullptr;
};

// A page group per note of `notas` (titles, issuer, number, recipient, totals), its items,
// then its instalments from `fatura` reopened for the note. The company logo is loaded into
// the report once; a missing logo leaves the box empty.
std::unique_ptr<report::Report> montaConferenciaNota(data::Query& notas, data::Query& fatura, const LayoutConferencia& l,
                                                     PecasConferencia& pecas)
{
    auto relatorio = std::make_unique<report::Report>();
    report::Report& r = *relatorio;
    r.Title = QString::fromUtf8(l.titulo);
    // The report keeps working on the caller's queries, and the footer callbacks below hold
    // references to both, so `notas` and `fatura` must outlive the returned report.
    r.SetDataSet(&notas);
    r.PrintIfEmpty = false;
    auto& g = r.AddGroup(QStringLiteral("ID_NOTA_FISCAL"));
    g.StartNewPage = true;
    g.ReprintHeaderOnNewPage = true;
    g.Header.Height = 52;
    report::Picture* logo = &g.Header.AddPicture({0, 0, 30, 18});
    pecas.logo = logo;
    // The titles are created empty, in three adjoining boxes 40 wide that read as one line. Their
    // text is set later through `pecas`, which lets one report change its title between runs.
    auto titulo = [&](double x) {
        report::Label& t = g.Header.AddLabel({x, 0, 40, 9}, {});
        t.Font = fonte(16, true);
        t.Alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        return &t;
    };
    pecas.titulo1 = titulo(35);
    pecas.titulo2 = titulo(75);
    pecas.titulo3 = titulo(115);
    auto rotulo = [&](double x, double y, double w, const char* texto) {
        g.Header.AddLabel({x, y, w, 4}, QString::fromUtf8(texto)).Font = fonte(6.5, true);
    };
    // The parameter `campo` hides the imported function of the same name inside this lambda.
    // Values sit 4 below their caption: caption at y 20, value at y 24.
    auto valor = [&](double x, double y, double w, const char* campo, const char* formato = "") {
        report::DataText& t = g.Header.AddDataText({x, y, w, 5}, QString::fromLatin1(campo));
        t.Font = fonte(9);
        t.DisplayFormat = QString::fromLatin1(formato);
    };
    g.Header.AddLabel({35, 10, 120, 5}, QStringLiteral("SEM VALOR FISCAL")).Alignment = Qt::AlignHCenter;
    rotulo(0, 20, 100, l.emitente);
    valor(0, 24, 120, "EMITENTE");
    rotulo(125, 20, 60, "CNPJ");
    valor(125, 24, 60, "CNPJ_EMITENTE");
    rotulo(0, 30, 30, "NÚMERO");
    valor(0, 34, 30, "NUMERO_DOCUMENTO", "0");
    rotulo(32, 30, 20, "SÉRIE");
    valor(32, 34, 20, "SERIE");
    rotulo(55, 30, 35, "EMISSÃO");
    valor(55, 34, 35, "DATA_EMISSAO", "dd/mm/yyyy");
    rotulo(92, 30, 60, "SITUAÇÃO");
    valor(92, 34, 60, "SITUACAO_NOTA");
    rotulo(150, 30, 40, "VALOR TOTAL");
    valor(150, 34, 40, "VALOR_TOTAL", "#,0.00");
    rotulo(0, 40, 120, l.destinatario);
    valor(0, 44, 120, "NOME_DEST");
    rotulo(125, 40, 60, "CNPJ / CPF");
    valor(125, 44, 60, "CNPJ_CPF_DEST");
    r.Detail().Height = 4.5;
    // Heading and data cell take x and width from the same entry, so they stay aligned whatever
    // the layout.
    for (const ColunaItem& c : l.colunas) {
        g.Header.AddLabel({c.x, 49, c.w, 3.5}, QString::fromUtf8(c.titulo)).Font = fonte(6, true);
        report::DataText& t = r.Detail().AddDataText({c.x, 0, c.w, 4}, QString::fromLatin1(c.campo));
        t.Font = fonte(7);
        t.DisplayFormat = QString::fromLatin1(c.formato);
        // Right alignment needs both a format and a position past 130, which picks quantity, unit
        // price and total. ITEM (x 0) and CFOP (x 118) have a format but stay left-aligned, as
        // they are identifiers and not amounts.
        if (*c.formato && c.x > 130) t.Alignment = Qt::AlignRight | Qt::AlignTop;
    }
    g.Header.AddLine({0, 52}, {190, 52});
    // The instalments of the note under its items.
    g.Footer.Height = 6;
    // Walks the whole instalment query when the text is calculated and joins the rows into one
    // line, with amounts in Brazilian form: 1234.5 gives "R$ 1.234,50". A note without instalments
    // gives an empty string, so the word FATURA is not printed alone.
    auto* parcelas = &g.Footer.AddCalcText({0, 1, 190, 5}, [&fatura](const report::PrintContext&) {
        QStringList linhas;
        for (fatura.First(); !fatura.Eof(); fatura.Next())
            linhas << QStringLiteral("Parcela %1: %2  R$ %3")
                          .arg(campo(fatura, "PARCELA"),
                               fatura.FieldByName(QStringLiteral("VENCIMENTO")).AsDateTime().toString(QStringLiteral("dd/MM/yyyy")),
                               QLocale(QLocale::Portuguese, QLocale::Brazil)
                                   .toString(fatura.FieldByName(QStringLiteral("VALOR")).AsFloat(), 'f', 2));
        return linhas.isEmpty() ? QString() : QStringLiteral("FATURA  ") + linhas.join(QStringLiteral("   "));
    });
    parcelas->Font = fonte(7);
    // Reopens the instalments for the note in the current row of `notas`; the text above relies on
    // this having happened first. The close comes before the new parameter value so that Open runs
    // the query again for this note.
    g.Footer.BeforePrint = [&notas, &fatura](report::Band&, bool&) {
        fatura.Close();
        fatura.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(notas.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
        fatura.Open();
    };
    r.PageFooter().Height = 5;
    r.PageFooter().AddSystemVariable({150, 0, 40, 4}, report::SystemVariable::Kind::PageNumberOfCount).Font = fonte(7);
    // The flag is shared because the callback outlives this function and may be copied; every copy
    // must see the same value.
    auto logoCarregado = std::make_shared<bool>(false);
    r.BeforePrint = [logo, logoCarregado](report::Report&) {
        // The flag is raised before loading, so a failed load is not tried again on later runs. A
        // hidden logo leaves it down, and the image is still loaded if the logo is visible on a
        // later run.
        if (logo->Visible && !*logoCarregado) {
            *logoCarregado = true;
            try {
                logo->Image = U_NORVA::RetornaLogotipoEmpresa();
            } catch (const std::exception&) {
            }
        }
    };
    return relatorio;
}

}  // namespace

// Meant to run once per form, since the SQL lines are appended. Both reports share the one
// instalment query, which works because each footer reopens it for its own note, but the two must
// not be generated interleaved.
void TF_eDoc_Gerenciador::criarConferencias()
{
    sqlConferenciaNota(Q_DanfeConferencia);
    sqlConferenciaNota(Q_DanfeConferenciaNFSe);
    Q_DanfeConferenciaFatura.DatabaseName = QStringLiteral("Data_Base");
    Q_DanfeConferenciaFatura.SQL.Add("SELECT D.PARCELA, D.VENCIMENTO, D.VALOR FROM NORVA_NFE.NOTA_FISCAL_DUPLICATA D");
    // The filter drops instalments of zero and also those with a null value, as the comparison is
    // not true for null.
    Q_DanfeConferenciaFatura.SQL.Add(" WHERE D.ID_NOTA_FISCAL = :id_nota_fiscal AND D.VALOR > 0 ORDER BY D.PARCELA");

    PecasConferencia nfe;
    Relatorio = montaConferenciaNota(Q_DanfeConferencia, Q_DanfeConferenciaFatura, kLayoutNFe, nfe);
    // The form's label pointers lead into Relatorio. Rebuilding that report means assigning them
    // again before tituloConferencia is called.
    ppLabel75 = nfe.titulo1;
    ppLabel76 = nfe.titulo2;
    ppLabel77 = nfe.titulo3;
    ppImage2 = nfe.logo;
    ppImage2->Name = QStringLiteral("ppImage2");
    tituloConferencia(QStringLiteral("Documento"), QStringLiteral("para"), QStringLiteral("Conferência"));

    // The NFS-e report keeps its titles: a cancelled NFS-e is shown as it is.
    PecasConferencia nfse;
    RelatorioNFSe = montaConferenciaNota(Q_DanfeConferenciaNFSe, Q_DanfeConferenciaFatura, kLayoutNFSe, nfse);
    ppImage5 = nfse.logo;
    ppImage5->Name = QStringLiteral("ppImage5");
    nfse.titulo1->Text = QStringLiteral("Documento");
    nfse.titulo2->Text = QStringLiteral("para");
    nfse.titulo3->Text = QStringLiteral("Conferência");
}

// Writes to the labels of Relatorio only, and the text stays until the next call. That is why both
// the preview and the cancelled print set the title on each run.
void TF_eDoc_Gerenciador::tituloConferencia(const QString& a, const QString& b, const QString& c)
{
    ppLabel75->Text = a;
    ppLabel76->Text = b;
    ppLabel77->Text = c;
}

namespace {

// The notes under key 5 read again; the buttons off from here until the report is done.
class ConferenciaAberta {
public:
    explicit ConferenciaAberta(TF_eDoc_Gerenciador& f) : f_(f)
    {
        f_.Q_DanfeConferencia.Close();
        f_.Q_DanfeConferencia.Open();
    }
    // Turns the buttons on again only if this object turned them off, so an early return leaves
    // them as they were. Being in the destructor, it also covers an exception thrown while the
    // report runs.
    ~ConferenciaAberta()
    {
        if (desligou_) f_.habilitarBotoes(true, false);
    }
    bool vazia() { return f_.Q_DanfeConferencia.IsEmpty(); }
    void desligaBotoes()
    {
        f_.habilitarBotoes(false, false);
        desligou_ = true;
    }

private:
    TF_eDoc_Gerenciador& f_;
    bool desligou_ = false;
};

}  // namespace

// Returns false when nothing was shown, either because key 5 gave no notes or because a cancelled
// note was refused, and true once the preview call has returned. Leaves `selecao` on its first
// row.
bool TF_eDoc_Gerenciador::previewConferenciaNFe(data::DataSet& selecao)
{
    ConferenciaAberta conferencia(*this);
    if (conferencia.vazia()) return false;
    selecao.First();
    // Only the first row of the selection is looked at, so its status decides the refusal and the
    // title for the entire report.
    const bool cancelada = campo(selecao, "SITUACAO") == QLatin1String("C");
    if (cancelada && !impressao::opcoes(selecao).tarjaCancelada) {
        ui::MessageDlg(QStringLiteral("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!"),
                       ui::MsgDlgType::Warning, ui::mbOK);
        return false;
    }
    if (cancelada)
        tituloConferencia(QStringLiteral("Documento"), QStringLiteral(" "), QStringLiteral("Cancelado"));
    else
        tituloConferencia(QStringLiteral("Documento"), QStringLiteral("para"), QStringLiteral("Conferência"));
    // The buttons stay off while the preview window is open.
    conferencia.desligaBotoes();
    Relatorio->Device = report::Report::DeviceType::Screen;
    framework::VisualizaRelatorio(*Relatorio);
    return true;
}

// Titles everything under key 5 as cancelled without checking the status, so the caller must have
// put only cancelled notes there. With no notes it returns without printing or touching the
// buttons.
void TF_eDoc_Gerenciador::imprimeConferenciaCancelada(const QString& impressora)
{
    ConferenciaAberta conferencia(*this);
    if (conferencia.vazia()) return;
    conferencia.desligaBotoes();
    tituloConferencia(QStringLiteral("Documento"), QStringLiteral(" "), QStringLiteral("Cancelado"));
    report::PrintOptions p;
    p.printerName = impressora;
    report::printDocument(Relatorio->Generate(), p);
}

}  // namespace edoc_manager
