// What the DACTE conference reports list after each CT-e: the documents it carries (a note by its
// access key, any other document by its description and issuer), the components of the service
// value with the ICMS, and its vehicles.

#include "U_eDoc_Gerenciador.h"
#include "U_eDoc_Gerenciador_Impressao.h"

#include "platform/report/Report.h"

namespace edoc_manager {

namespace report = platform::report;

namespace {

using impressao::fonte;

// Adds three lists under each CT-e of a conference report: its documents, its value components and
// its vehicles. adicionarBandasDacteConferencia prepares the three queries once, lays out the
// sub-reports with `lista` and wraps the detail band's BeforePrint. When a CT-e is about to print,
// that wrapper reopens the queries with the ID_CTE of the current row of Q_DacteConferencia, so
// the lists depend on that query being open and positioned. The queries belong to the manager and
// serve both conference reports, whose lists are therefore refilled from the same place.
struct Coluna {
    double x, w;
    const char *titulo, *campo, *formato;
    const char* nome = nullptr;
};

// A sub-report of a title, a caption row and one line per row of `q`.
report::SubReport& lista(report::Report& r, data::Query& q, const char* titulo, std::initializer_list<Coluna> colunas)
{
    report::SubReport& s = r.AddSubReport(&q);
    // The header holds the title from 0.5 to 4.5, the captions from 4.6 to 8.6 and the rule at
    // 8.8, which is why 9 is enough.
    s.Header.Height = 9;
    report::Label& t = s.Header.AddLabel({0, 0.5, 190, 4}, QString::fromUtf8(titulo));
    t.Font = fonte(7, true);
    s.Header.AddLine({0, 8.8}, {190, 8.8}, 0.1);
    s.Detail.Height = 4.5;
    for (const Coluna& c : colunas) {
        s.Header.AddLabel({c.x, 4.6, c.w, 4}, QString::fromUtf8(c.titulo)).Font = fonte(6, true);
        report::DataText& d = s.Detail.AddDataText({c.x, 0.3, c.w, 4}, QString::fromLatin1(c.campo));
        d.Font = fonte(7.5);
        d.DisplayFormat = QString::fromLatin1(c.formato);
        // Only a column that a handler must find again by name needs one; the others leave `nome`
        // null.
        if (c.nome) d.Name = QString::fromLatin1(c.nome);
        // The first character of the format decides the side: "#,0.00" goes to the right, while
        // "0", a date format or an empty one stays on the left.
        if (QByteArray(c.formato).startsWith("#")) d.Alignment = Qt::AlignRight | Qt::AlignTop;
    }
    return s;
}

void reabre(data::Query& q, const data::Value& id)
{
    // Closed first so that Open runs the SELECT again with the new id instead of keeping the
    // previous CT-e's rows.
    q.Close();
    q.ParamByName(QStringLiteral("ID_CTE")).setValue(id);
    q.Open();
}

}  // namespace

void TF_eDoc_Gerenciador::adicionarBandasDacteConferencia(report::Report& r)
{
    // Testing Q_DocDacte stands for all three queries and their handlers, which are set together
    // here. The second report built finds them ready and only adds its own bands.
    if (Q_DocDacte.SQL.Text().isEmpty()) {
        Q_DocDacte.DatabaseName = QStringLiteral("Data_Base");
        Q_DocDacte.SQL.Add("SELECT D.ID_CTE_DOCUMENTO, D.MODELO, D.SERIE, D.NUMERO, D.DATA_EMISSAO, D.VALOR_TOTAL,");
        Q_DocDacte.SQL.Add("       D.NFE_CHAVE_ACESSO, D.DESCRICAO, D.CPF_CNPJ_EMITENTE");
        Q_DocDacte.SQL.Add("  FROM NORVA_FIS.CTE_DOCUMENTO D WHERE D.ID_CTE = :ID_CTE ORDER BY D.ID_CTE_DOCUMENTO");
        Q_ServicoDacte.DatabaseName = QStringLiteral("Data_Base");
        Q_ServicoDacte.SQL.Add("SELECT M.NOME_MATERIAL NOME, S.VALOR FROM NORVA_FIS.CTE_SERVICO_COMPONENTE S");
        Q_ServicoDacte.SQL.Add("  JOIN NORVA_FIS.CTE_COMPONENTE_TRANSPORTE T ON T.ID_CTE_COMPONENTE_TRANSPORTE = S.ID_CTE_COMPONENTE_TRANSPORTE");
        // Left join, so a component whose material is not found is still listed, with its value
        // and no name.
        Q_ServicoDacte.SQL.Add("  LEFT JOIN NORVA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = T.CODIGO_MATERIAL");
        Q_ServicoDacte.SQL.Add(" WHERE S.ID_CTE = :ID_CTE ORDER BY S.ID_CTE_SERVICO_COMPONENTE");
        Q_DacteTransportador.DatabaseName = QStringLiteral("Data_Base");
        Q_DacteTransportador.SQL.Add("SELECT V.PLACA, V.RENAVAM, V.UF, V.TARA, V.CAPACIDADE_KG, V.CAPACIDADE_M3,");
        // Code '00' gives 'Reboque' with 'Não Aplicável', and '03' gives 'Tração' with 'Cavalo
        // Mecânico'. A null or unlisted code falls to the defaults, 'Tração' and 'Outros'.
        Q_DacteTransportador.SQL.Add("       DECODE(V.TIPO_RODADO, '00', 'Reboque', 'Tração') TIPO_VEICULO,");
        Q_DacteTransportador.SQL.Add("       DECODE(V.TIPO_RODADO, '00', 'Não Aplicável', '01', 'Truck', '02', 'Toco', '03', 'Cavalo Mecânico',");
        Q_DacteTransportador.SQL.Add("              '04', 'VAN', '05', 'Utilitário', 'Outros') RODADO");
        Q_DacteTransportador.SQL.Add("  FROM NORVA_FIS.CTE_VEICULO V WHERE V.ID_CTE = :ID_CTE ORDER BY V.ID_CTE_VEICULO");
        Q_DacteConferencia.AfterOpen = [this](data::DataSet& ds) { Q_DacteConferenciaAfterOpen(ds); };
        Q_ServicoDacte.AfterOpen = [](data::DataSet& ds) {
            if (data::Field* f = ds.FindField(QStringLiteral("VALOR"))) f->DisplayFormat = QStringLiteral("#,0.00");
        };
        Q_DocDacte.AfterOpen = Q_ServicoDacte.AfterOpen;
        Q_DacteTransportador.AfterOpen = [](data::DataSet& ds) {
            for (const char* c : {"TARA", "CAPACIDADE_KG"})
                if (data::Field* f = ds.FindField(QString::fromLatin1(c))) f->DisplayFormat = QStringLiteral("#,0");
        };
    }
    report::SubReport& docs =
        lista(r, Q_DocDacte, "DOCUMENTOS ORIGINÁRIOS",
              {{0, 12, "MODELO", "MODELO", "0"},
               {13, 10, "SÉRIE", "SERIE", ""},
               {24, 20, "NÚMERO", "NUMERO", ""},
               {45, 18, "EMISSÃO", "DATA_EMISSAO", "dd/mm/yyyy"},
               {64, 22, "VALOR", "VALOR_TOTAL", "#,0.00"},
               {88, 102, "CHAVE DE ACESSO / DOCUMENTO", "NFE_CHAVE_ACESSO", "", "ppDBChave"}});
    // A document that is no NF-e shows its description and its issuer where the key would be.
    report::DataText& descricao = docs.Detail.AddDataText({88, 0.3, 68, 4}, QStringLiteral("DESCRICAO"));
    // ppDetailBand6BeforePrint looks these elements up by name and skips a name it does not find,
    // so a rename here alone would stop the switching and print the texts over each other.
    descricao.Name = QStringLiteral("ppDBDocumentoDescricao");
    descricao.Font = fonte(7.5);
    // The description from 88 to 156 and this one from 158 to 190 cover the same strip as the
    // access key, from 88 to 190.
    report::DataText& cpf = docs.Detail.AddDataText({158, 0.3, 32, 4}, QStringLiteral("CPF_CNPJ_EMITENTE"));
    cpf.Name = QStringLiteral("ppDBcpfEmitente");
    cpf.Font = fonte(7.5);
    docs.Detail.BeforePrint = [this](report::Band& b, bool&) { ppDetailBand6BeforePrint(b); };

    report::SubReport& servicos = lista(r, Q_ServicoDacte, "COMPONENTES DO VALOR DA PRESTAÇÃO DO SERVIÇO",
                                        {{0, 80, "NOME", "NOME", ""}, {82, 30, "VALOR", "VALOR", "#,0.00"}});
    // The ICMS figures belong to the CT-e and not to a component, so they stand once, after the
    // last component.
    servicos.Footer.Height = 10;
    const struct {
        double x;
        const char *titulo, *campo;
    } icms[] = {{0, "BASE DE CÁLCULO ICMS", "ICMS_BASE_CALCULO"},   {32, "ALÍQUOTA ICMS", "ICMS_ALIQUOTA"},
                {64, "REDUÇÃO BC", "ICMS_ALIQUOTA_REDUCAO"},         {96, "VALOR ICMS", "ICMS_VALOR"},
                {128, "VALOR A RECEBER", "VALOR_PRESTACAO_SERV_RECEBER"}, {160, "VALOR CT-E SUBSTITUÍDO", "CTESUB_VALOR_DOCUMENTO"}};
    for (const auto& c : icms) {
        servicos.Footer.AddLabel({c.x, 1, 30, 4}, QString::fromUtf8(c.titulo)).Font = fonte(6, true);
        const QString campo = QString::fromLatin1(c.campo);
        // Reads the CT-e's current row when the footer prints, as the sub-report's own query lacks
        // these columns. `campo` is captured by value because the lambda outlives the loop; a
        // column that is not found prints as empty text.
        report::CalcText& v = servicos.Footer.AddCalcText({c.x, 5, 30, 4.5}, [this, campo](const report::PrintContext&) {
            data::Field* f = Q_DacteConferencia.FindField(campo);
            return f ? f->DisplayText() : QString();
        });
        v.Font = fonte(7.5);
        v.Alignment = Qt::AlignRight | Qt::AlignTop;
    }
    // A CT-e without components must still show the ICMS figures, which live in this list's
    // footer.
    servicos.PrintIfEmpty = true;

    lista(r, Q_DacteTransportador, "VEÍCULOS",
          {{0, 22, "PLACA", "PLACA", ""},
           {24, 28, "RENAVAM", "RENAVAM", ""},
           {54, 20, "TIPO", "TIPO_VEICULO", ""},
           {76, 34, "RODADO", "RODADO", ""},
           {112, 10, "UF", "UF", ""},
           {124, 30, "TARA (KG)", "TARA", "#,0"},
           {156, 34, "CAPACIDADE (KG)", "CAPACIDADE_KG", "#,0"}});

    // Each CT-e's lists are read as its band prints.
    auto anterior = r.Detail().BeforePrint;
    // Keeps the handler already on the band and runs it first, so the counter and the logo still
    // work. The queries are reopened here, before the sub-reports under this band read them.
    r.Detail().BeforePrint = [this, anterior](report::Band& b, bool& imprime) {
        if (anterior) anterior(b, imprime);
        ppHeaderBand1BeforePrint();
        ppDetailBand4BeforePrint();
    };
}

void TF_eDoc_Gerenciador::ppHeaderBand1BeforePrint()
{
    const data::Value id = Q_DacteConferencia.FieldByName(QStringLiteral("ID_CTE")).value();
    reabre(Q_DocDacte, id);
    reabre(Q_ServicoDacte, id);
}

void TF_eDoc_Gerenciador::ppDetailBand4BeforePrint()
{
    // The vehicles are reopened apart from the other two lists but with the same id; both calls
    // are needed for the page to belong to one CT-e.
    reabre(Q_DacteTransportador, Q_DacteConferencia.FieldByName(QStringLiteral("ID_CTE")).value());
}

void TF_eDoc_Gerenciador::ppDetailBand6BeforePrint(report::Band& banda)
{
    // A null access key is the only test for a document that is no NF-e; MODELO is not looked at.
    const bool semChave = Q_DocDacte.FieldByName(QStringLiteral("NFE_CHAVE_ACESSO")).IsNull();
    // Visibility is set both ways on each row, because the same elements serve all rows. Only
    // hiding them would leave them hidden for the documents that follow.
    for (const char* nome : {"ppDBDocumentoDescricao", "ppDBcpfEmitente"})
        if (report::Element* e = banda.FindElement(QString::fromLatin1(nome))) e->Visible = semChave;
    if (report::Element* e = banda.FindElement(QStringLiteral("ppDBChave"))) e->Visible = !semChave;
}

void TF_eDoc_Gerenciador::Q_DacteConferenciaAfterOpen(data::DataSet& ds)
{
    // The ICMS footer prints DisplayText() with no format of its own, so its two decimals come
    // from here. It runs at each opening, and a column that is absent is skipped.
    for (const char* c : {"ICMS_BASE_CALCULO", "ICMS_ALIQUOTA", "ICMS_ALIQUOTA_REDUCAO", "ICMS_VALOR", "VALOR_TOTAL_CARGA",
                          "CTESUB_VALOR_DOCUMENTO", "VALOR_PRESTACAO_SERV_RECEBER", "VALOR_PREST_SERVICO_TOTAL"})
        if (data::Field* f = ds.FindField(QString::fromLatin1(c))) f->DisplayFormat = QStringLiteral("#,0.00");
}

}  // namespace edoc_manager
