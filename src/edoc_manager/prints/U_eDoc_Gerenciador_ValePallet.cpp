// The pallet voucher ("Vale Palete PBR") of a note shipped with pallets: four copies, two for
// the customer and two for the carrier, previewed after a send.

#include "U_eDoc_Gerenciador.h"
#include "U_eDoc_Gerenciador_Impressao.h"

#include "framework/U_NORVA.h"
#include "framework/U_Preview.h"
#include "platform/fiscal/Code128.h"
#include "platform/report/Report.h"

#include <QPainter>

namespace edoc_manager {

namespace report = platform::report;
using impressao::fonte;

namespace {

// The bars of a Code-128 set C code; an odd number of digits gets a leading zero.
QImage codigoBarras(QString digitos)
{
    // An empty value gives a null image, the same result as a code that Code128C rejects, so a bad
    // code costs the bars and not the voucher.
    if (digitos.isEmpty()) return {};
    // Set C packs two digits into each symbol: "123" becomes "0123" and is coded as 01 and 23.
    if (digitos.size() % 2) digitos.prepend(QLatin1Char('0'));
    QVector<int> larguras;
    try {
        larguras = platform::fiscal::Code128C(digitos);
    } catch (const std::exception&) {
        return {};
    }
    // The widths are counted in modules; their sum is needed before painting because it fixes the
    // width of the image.
    int modulos = 0;
    for (int l : larguras) modulos += l;
    // Three pixels per module, with a quiet zone of ten modules (30 pixels) on each side so a
    // scanner can find the ends. A symbol of 57 modules gives 57 * 3 + 2 * 30 = 231 pixels.
    const int escala = 3, margem = 10 * escala;
    QImage img(modulos * escala + 2 * margem, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    int x = margem;
    for (int i = 0; i < larguras.size(); ++i) {
        // Widths alternate bar and space, starting with a bar, so only even positions are painted;
        // x moves on for both, leaving the white fill as the space.
        if (i % 2 == 0) p.fillRect(x, 0, larguras[i] * escala, img.height(), Qt::black);
        x += larguras[i] * escala;
    }
    return img;
}

}  // namespace

// Builds the query and the layout once; previewValePallet then only binds a note and runs them.
// The callbacks set here keep this form and references to pictures of the report, so both must
// live as long as the report can print.
void TF_eDoc_Gerenciador::criarValePallet()
{
    Q_ValePallet.DatabaseName = QStringLiteral("Data_Base");
    Q_ValePallet.SQL.Add("SELECT V.VIA, V.ORDEM, C.CGC CNPJ_CLIENTE, C.RAZAO_SOCIAL RAZAO_SOCIAL_CLIENTE,");
    Q_ValePallet.SQL.Add("       CC.DESCRICAO CIDADE_CLIENTE, EN.FONE FONE_CLIENTE, R.SEQUENCIAL_ROMANEIO, '123' CODBARRA,");
    Q_ValePallet.SQL.Add("       E.CODIGO_EMPRESA || ' - ' || E.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA, CE.DESCRICAO CIDADE_EMPRESA,");
    Q_ValePallet.SQL.Add("       T.RAZAO_SOCIAL RAZAO_SOCIAL_TRANSPORTADORA, TO_CHAR(P.DATA_EMBARQUE, 'DD/MM/YYYY') DATA_EMBARQUE,");
    Q_ValePallet.SQL.Add("       N.NUMERO_DOCUMENTO, CP.QUANTIDADE_PALLET, USER USUARIO,");
    // Cuts the company name after its first blank: "NORTE SUL LTDA" gives "NORTE ".
    Q_ValePallet.SQL.Add("       'Declaro que recebi do fornecedor ' || SUBSTR(E.RAZAO_SOCIAL, 1, INSTR(E.RAZAO_SOCIAL, ' ')) ||");
    Q_ValePallet.SQL.Add("       ' a quantidade de paletes aqui informada e que me comprometo a devolvê-los mediante a apresentação"
                         " deste Vale Pelete assinado e carimbado por nós.** E que somente assinarei este documento no caso de"
                         " receber e ficar em posse dos paletes aqui descarregados na data da descarga. Caso tenhamos Vale Palete"
                         " próprio, este não perde a validade desde que assinado e carimbado por nós.' TEXTO_CLIENTE,");
    Q_ValePallet.SQL.Add("       'É dever do transportador entregar este VALE PELETE devidamente assinado e carimbado pelo responsável"
                         " do Recebimento do Cliente ficando este ciente que, caso os mesmo não devolva, devolva faltando"
                         " assinatura, carimbo do cliente ou o vale próprio do cliente anexado a este, que a quantidade de"
                         " paletes descritas aqui será cobrada a indenização no valor de Paletes Novos. O prazo máximo para"
                         " Devolução do VALE PALETE é de 35 dias após o embarque.' TEXTO_FORNECEDOR");
    Q_ValePallet.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N");
    // NVL keeps rows with a null SITUACAO: in SQL, null <> 'C' is not true and would drop them
    // along with the cancelled ones.
    Q_ValePallet.SQL.Add("  JOIN NORVA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL AND NVL(S.SITUACAO, ' ') <> 'C'");
    Q_ValePallet.SQL.Add("  JOIN NORVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO");
    Q_ValePallet.SQL.Add("  JOIN NORVA.EMPRESAS_PERMITIDAS EP ON EP.CODIGO_EMPRESA = P.CODIGO_EMPRESA");
    Q_ValePallet.SQL.Add("  JOIN NORVA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO");
    Q_ValePallet.SQL.Add("  JOIN NORVA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA");
    // An inner join like those above it: a note whose order has no CONTROLE_PALLET row yields no
    // rows, and previewValePallet then shows nothing.
    Q_ValePallet.SQL.Add("  JOIN NORVA_VEN.CONTROLE_PALLET CP ON CP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO");
    Q_ValePallet.SQL.Add("  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA");
    // From here the joins are outer, so a missing customer, city or entity leaves its fields blank
    // instead of suppressing the voucher.
    Q_ValePallet.SQL.Add("  LEFT JOIN NORVA_FIN.CIDADE CE ON CE.ID_CIDADE = E.ID_CIDADE");
    Q_ValePallet.SQL.Add("  LEFT JOIN NORVA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE");
    Q_ValePallet.SQL.Add("  LEFT JOIN NORVA_FIN.CIDADE CC ON CC.ID_CIDADE = C.ID_CIDADE");
    Q_ValePallet.SQL.Add("  LEFT JOIN NORVA_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = C.ID_ENTIDADE");
    // Repeats each row once per copy, which turns one row into four detail bands. The column names
    // VIA and ORDEM come from the first SELECT of the union.
    Q_ValePallet.SQL.Add("  CROSS JOIN (SELECT '1º Via: Cliente' VIA, 1 ORDEM FROM DUAL");
    Q_ValePallet.SQL.Add("              UNION ALL SELECT '2º Via: Cliente', 2 FROM DUAL");
    Q_ValePallet.SQL.Add("              UNION ALL SELECT '1º Via: Transportadora', 3 FROM DUAL");
    Q_ValePallet.SQL.Add("              UNION ALL SELECT '2º Via: Transportadora', 4 FROM DUAL) V");
    Q_ValePallet.SQL.Add(" WHERE N.ID_NOTA_FISCAL = :p_id_nota_fiscal");
    // ORDEM keeps the copies in sequence, customer 1 and 2, then carrier 3 and 4.
    Q_ValePallet.SQL.Add(" ORDER BY N.NUMERO_DOCUMENTO, V.ORDEM");

    ValePallet = std::make_unique<report::Report>();
    report::Report& r = *ValePallet;
    r.Title = QStringLiteral("Vale Palete PBR");
    r.SetDataSet(&Q_ValePallet);
    // Backs up the IsEmpty test in previewValePallet, which normally stops an empty query before
    // the report runs.
    r.PrintIfEmpty = false;
    report::Band& d = r.Detail();
    // One band is one copy. The frame below is 134 high, which leaves 4 between one copy and the
    // next; a field added lower down needs both values raised.
    d.Height = 138;
    // Returns the label itself so that a caller can still name it; captions are bold, values from
    // the next helper are not.
    auto rotulo = [&](double x, double y, double w, const char* texto, double pt = 8) -> report::Label& {
        report::Label& l = d.AddLabel({x, y, w, 5}, QString::fromUtf8(texto));
        l.Font = fonte(pt, true);
        return l;
    };
    // The last argument is a column of Q_ValePallet and must match an alias or column name in the
    // SELECT above.
    auto valor = [&](double x, double y, double w, const char* campo) -> report::DataText& {
        report::DataText& t = d.AddDataText({x, y, w, 5}, QString::fromLatin1(campo));
        t.Font = fonte(8);
        return t;
    };
    d.AddShape({0, 0, 190, 134});
    // Left without an image here; the report's BeforePrint fills it at each run.
    report::Picture& logo = d.AddPicture({2, 2, 30, 16});
    logo.Name = QStringLiteral("ppImageValePallet");
    report::Label& titulo = d.AddLabel({35, 4, 120, 10}, QStringLiteral("Vale Palete PBR"));
    titulo.Font = fonte(16, true);
    titulo.Alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    rotulo(2, 22, 22, "Romaneio:");
    valor(24, 22, 30, "SEQUENCIAL_ROMANEIO");
    rotulo(60, 22, 24, "Nota Fiscal").Name = QStringLiteral("ppLabel575");
    valor(84, 22, 30, "NUMERO_DOCUMENTO").Name = QStringLiteral("ppDBText551");
    rotulo(120, 22, 32, "Data de Embarque:");
    valor(152, 22, 36, "DATA_EMBARQUE");
    rotulo(2, 29, 28, "Nº Documento:");
    valor(30, 29, 40, "NUMERO_DOCUMENTO").Name = QStringLiteral("ppDBText535");
    rotulo(2, 36, 20, "Empresa:");
    valor(22, 36, 100, "RAZAO_SOCIAL_EMPRESA");
    rotulo(125, 36, 16, "Cidade:");
    valor(141, 36, 47, "CIDADE_EMPRESA");
    rotulo(2, 43, 20, "Cliente:");
    valor(22, 43, 100, "RAZAO_SOCIAL_CLIENTE");
    rotulo(125, 43, 16, "Cidade:");
    valor(141, 43, 47, "CIDADE_CLIENTE");
    rotulo(2, 50, 26, "Transportador:");
    valor(28, 50, 100, "RAZAO_SOCIAL_TRANSPORTADORA");
    // Computed while printing, from the row the query stands on, because caption and quantity form
    // one text.
    report::CalcText& quantidade = d.AddCalcText({2, 57, 80, 5}, [this](const report::PrintContext&) {
        return QStringLiteral("Quantidade Pallet: ") + Q_ValePallet.FieldByName(QStringLiteral("QUANTIDADE_PALLET")).AsString();
    });
    quantidade.Font = fonte(9, true);
    report::Label& termo = d.AddLabel({2, 65, 186, 6}, QStringLiteral("TERMO DE RESPONSABILIDADE"));
    termo.Name = QStringLiteral("ppLabel608");
    termo.Font = fonte(10, true);
    termo.Alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    report::DataText& via = d.AddDataText({2, 72, 80, 5}, QStringLiteral("VIA"));
    via.Font = fonte(9, true);
    report::Picture& barras = d.AddPicture({120, 70, 68, 10});
    barras.Name = QStringLiteral("ppBarCodeValePallet");
    // The image is fitted to 68 x 10 whatever its proportions; widths all scale by one factor, so
    // the ratio of bars to spaces holds.
    barras.Mode = report::Picture::Fit::Stretch;
    rotulo(2, 82, 40, "Ao Cliente");
    report::Memo& cliente = d.AddMemo({2, 87, 186, 16}, QStringLiteral("TEXTO_CLIENTE"));
    cliente.Font = fonte(7);
    // The height stays fixed because everything below has a fixed position: this text ends at 87 +
    // 16 = 103, just above the caption at 104, and the carrier's at 109 + 12 = 121, above the
    // signature lines at 123.
    cliente.Stretch = false;
    rotulo(2, 104, 40, "Ao Transportador");
    report::Memo& fornecedor = d.AddMemo({2, 109, 186, 12}, QStringLiteral("TEXTO_FORNECEDOR"));
    fornecedor.Font = fonte(7);
    fornecedor.Stretch = false;
    rotulo(2, 124, 60, "Assinatura:", 7);
    rotulo(70, 124, 60, "Data do Recebimento:", 7);
    rotulo(135, 124, 53, "Responsável Recebimento", 7);
    d.AddLine({2, 123}, {60, 123});
    d.AddLine({70, 123}, {128, 123});
    d.AddLine({135, 123}, {188, 123});
    // Runs before each copy and redraws the bars from the current row. The captured reference
    // outlives this method because the picture belongs to the band, not to a local variable.
    d.BeforePrint = [this, &barras](report::Band&, bool&) {
        barras.Image = codigoBarras(Q_ValePallet.FieldByName(QStringLiteral("CODBARRA")).AsString());
    };
    // The logo is fetched at print time, not at set-up. If that fails, the picture keeps what it
    // had and the voucher still prints.
    r.BeforePrint = [&logo](report::Report&) {
        try {
            logo.Image = U_NORVA::RetornaLogotipoEmpresa();
        } catch (const std::exception&) {
        }
    };
}

// Covers only the current row of Q_NFeSelecionada, and needs criarValePallet to have run, since
// ValePallet is dereferenced. Standard exceptions are dropped without a message.
void TF_eDoc_Gerenciador::previewValePallet()
{
    // The voucher is a courtesy of the send: nothing of it may spoil what was sent.
    try {
        if (!Q_NFeSelecionada.Active() || Q_NFeSelecionada.IsEmpty()) return;
        Q_ValePallet.Close();
        Q_ValePallet.ParamByName(QStringLiteral("p_id_nota_fiscal"))
            .SetAsFloat(Q_NFeSelecionada.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
        Q_ValePallet.Open();
        // No rows means the note has no voucher to show, so the preview window is not even
        // created.
        if (Q_ValePallet.IsEmpty()) return;
        // The form is created without an owner; the unique_ptr frees it, also when Execute throws.
        std::unique_ptr<framework::TF_Preview> preview(ui::CreateForm<framework::TF_Preview>());
        preview->Execute(*ValePallet);
    } catch (const data::Abort&) {
        // Abort is the exception to the silence below: it still reaches the caller.
        throw;
    } catch (const std::exception&) {
    }
}

}  // namespace edoc_manager
