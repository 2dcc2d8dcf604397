/*
 * Builds the XML of an authorised electronic invoice with its protocol from database rows and
 * stores it in the notes that have none. seedImpressao picks the notes and calls nfeProcDemo for
 * each, which loads the note with its related rows into maps and writes the document from top to
 * bottom. The writer streams, so the order of the calls is the order of the elements, and each
 * start needs its matching end. The item loop adds up the sums that the totals group prints later,
 * and the digest is taken from the buffer before the protocol is written.
 */
#include "erp/seed/SeedImpressao.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <QXmlStreamWriter>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace erp {

namespace {

using Row = std::map<std::string, Value>;

// Reads the whole result into memory, keyed by column name, so the caller can run further
// statements while going through it. Later lookups must spell the name just as the database
// returns it, here in upper case.
std::vector<Row> rows(Connection& conn, const std::string& sql, const std::vector<Value>& args)
{
    auto st = conn.prepare(sql);
    // Binding counts from 0, so args[0] fills :1.
    for (std::size_t i = 0; i < args.size(); ++i) st->bind(i, args[i]);
    st->execute();
    std::vector<Row> out;
    while (st->fetch()) {
        Row r;
        for (int c = 0; c < st->columnCount(); ++c) r[st->column(c).name] = st->value(c);
        out.push_back(std::move(r));
    }
    st->reset();
    return out;
}

// A column that is absent reads as empty text, and surrounding blanks are cut, so isEmpty() also
// catches a field of spaces only.
QString s(const Row& r, const char* col)
{
    const auto it = r.find(col);
    return it == r.end() ? QString() : it->second.toString().trimmed();
}
// Missing and NULL both read as 0. Where 0 would mean something else, as with the time zone and
// the tax regime, the callers first test s() for empty.
double d(const Row& r, const char* col)
{
    const auto it = r.find(col);
    return it == r.end() || it->second.isNull() ? 0.0 : it->second.toDouble();
}
// Rounds halves away from zero before formatting, so 0.125 gives "0.13". The decimal separator is
// a point, as XML needs.
QString dec(double v, int places = 2) { return QString::number(std::round(v * std::pow(10, places)) / std::pow(10, places), 'f', places); }
QString digits(const QString& v) { return QString(v).remove(QRegularExpression(QStringLiteral("\\D"))); }

// Date-time in the issuer's local time with its offset, as the layout writes it.
QString dataHora(const QDateTime& t, int fusoHoras)
{
    // The sign is written apart, so the hour is padded without it: -3 gives "-03:00" and 5 gives
    // "+05:00". The time itself is not converted, only labelled with the offset.
    const int h = std::abs(fusoHoras);
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (fusoHoras < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0'));
}

QString natureza(int cfop)
{
    // The first digit of the code tells only the scope, so it is dropped: 1102 and 2102 both give
    // 102.
    switch (cfop % 1000) {
    case 101: return QStringLiteral("COMPRA PARA INDUSTRIALIZAÇÃO");
    case 102: return QStringLiteral("COMPRA PARA COMERCIALIZAÇÃO");
    case 201:
    case 202: return QStringLiteral("DEVOLUÇÃO DE VENDA");
    default: return QStringLiteral("ENTRADA DE MERCADORIA");
    }
}

// For optional elements: an empty value leaves the tag out. Elements that must appear are written
// with writeTextElement directly.
void elemento(QXmlStreamWriter& w, const char* nome, const QString& valor)
{
    if (!valor.isEmpty()) w.writeTextElement(QLatin1String(nome), valor);
}

void endereco(QXmlStreamWriter& w, const char* grupo, const Row& r, const Row& cidade, const QString& uf)
{
    // The group is left out only when both street and city are missing; one of them is enough to
    // write it.
    if (s(r, "LOGRADOURO").isEmpty() && cidade.empty()) return;
    w.writeStartElement(QLatin1String(grupo));
    elemento(w, "xLgr", s(r, "LOGRADOURO"));
    elemento(w, "nro", s(r, "NUMERO_ENDERECO").isEmpty() ? QStringLiteral("S/N") : s(r, "NUMERO_ENDERECO"));
    elemento(w, "xCpl", s(r, "COMPLEMENTO"));
    elemento(w, "xBairro", s(r, "BAIRRO"));
    elemento(w, "cMun", QString::number(qint64(d(cidade, "CODIGO_IBGE"))));
    elemento(w, "xMun", s(cidade, "DESCRICAO").toUpper());
    elemento(w, "UF", uf);
    elemento(w, "CEP", s(r, "CEP"));
    w.writeTextElement(QStringLiteral("cPais"), QStringLiteral("1058"));
    w.writeTextElement(QStringLiteral("xPais"), QStringLiteral("BRASIL"));
    elemento(w, "fone", s(r, "FONE"));
    w.writeEndElement();
}

void documento(QXmlStreamWriter& w, const QString& doc)
{
    // Punctuation is removed before counting: 11 digits make a CPF, any other length a CNPJ.
    const QString n = digits(doc);
    w.writeTextElement(n.size() == 11 ? QStringLiteral("CPF") : QStringLiteral("CNPJ"), n);
}

// No match gives an empty Row, which s() and d() read as empty text and 0, so a missing related
// record needs no special case further on.
Row primeira(Connection& conn, const std::string& sql, const std::vector<Value>& args)
{
    auto r = rows(conn, sql, args);
    return r.empty() ? Row() : r.front();
}

}  // namespace

// Returns an empty string when the note does not exist or its access key is not 44 characters
// long. The other records may be missing.
QString nfeProcDemo(Connection& conn, double idNotaFiscal)
{
    const Row n = primeira(conn, "SELECT * FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Value(idNotaFiscal)});
    const QString chave = s(n, "CHAVE_ACESSO");
    // The key is cut by position below, so its length is checked first. The empty-row test also
    // protects the at() calls, which throw on a missing column.
    if (n.empty() || chave.size() != 44) return {};
    const Row e = primeira(conn, "SELECT * FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1", {n.at("CODIGO_EMPRESA")});
    // count() comes before at() because the company row may be empty. A NULL argument matches no
    // row in SQL, so the city is then empty too.
    const Row cidadeEmit = primeira(conn, "SELECT * FROM NORVA_FIN.CIDADE WHERE ID_CIDADE = :1", {e.count("ID_CIDADE") ? e.at("ID_CIDADE") : Value()});
    const Row estado = primeira(conn, "SELECT * FROM NORVA_MAT.ESTADO WHERE UF = :1", {Value(s(e, "UF").toStdString())});
    const Row dest = primeira(conn, "SELECT * FROM NORVA_VEN.ENTIDADE WHERE ID_ENTIDADE = :1",
                              {n.count("ID_ENTIDADE_DEST") ? n.at("ID_ENTIDADE_DEST") : Value()});
    const Row cidadeDest = primeira(conn, "SELECT * FROM NORVA_FIN.CIDADE WHERE ID_CIDADE = :1",
                                    {dest.count("ID_CIDADE") ? dest.at("ID_CIDADE") : Value()});
    // The entry invoice supplies what the note lacks: freight, discount, substitution tax,
    // vehicle, volumes and remarks.
    const Row entrada = primeira(conn, "SELECT * FROM NORVA_MAT.NOTA_ENTRADA WHERE ID_NOTA_FISCAL = :1", {Value(idNotaFiscal)});
    const Row transp = primeira(conn, "SELECT * FROM NORVA_VEN.TRANSPORTADORA WHERE SEQUENCIAL_TRANSPORTADORA = :1",
                                {n.count("SEQUENCIAL_TRANSPORTADORA") ? n.at("SEQUENCIAL_TRANSPORTADORA") : Value()});
    const std::vector<Row> itens =
        rows(conn, "SELECT * FROM NORVA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = :1 ORDER BY NUMERO_ITEM", {Value(idNotaFiscal)});

    // A blank offset must be tested as text, since d() would make it 0 and label the times as UTC;
    // the fallback is -3.
    const int fuso = estado.empty() || s(estado, "FUSO_HORARIO").isEmpty() ? -3 : int(d(estado, "FUSO_HORARIO"));
    const QDateTime autorizacao = n.at("DATA_AUTORIZACAO").isNull() ? QDateTime()
                                                                     : n.at("DATA_AUTORIZACAO").toDate().toQDateTime();
    // With a bare date and an authorisation at 10:00:00 on the same day, the issue time becomes
    // 09:57:26, which is 154 seconds earlier. If the days differ, midnight stays.
    QDateTime emissao = n.at("DATA_EMISSAO").toDate().toQDateTime();
    // A date without its time: issued a few minutes before the authority answered.
    if (emissao.time() == QTime(0, 0) && autorizacao.isValid() && autorizacao.date() == emissao.date())
        emissao = autorizacao.addSecs(-154);
    // Without a recipient or a state for its city, the issuer's state is used.
    const QString ufDest = dest.empty() || s(cidadeDest, "UF").isEmpty() ? s(e, "UF") : s(cidadeDest, "UF");
    // The first item speaks for the whole note in the operation's name, scope and purpose. A note
    // without items gives 0, which leads to the general name, scope 1 and purpose 1.
    const int primeiroCfop = itens.empty() ? 0 : int(d(itens.front(), "CFOP"));

    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("nfeProc"));
    w.writeDefaultNamespace(QStringLiteral("http://www.portalfiscal.inf.br/nfe"));
    w.writeAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    w.writeStartElement(QStringLiteral("NFe"));
    w.writeStartElement(QStringLiteral("infNFe"));
    w.writeAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    w.writeAttribute(QStringLiteral("Id"), QStringLiteral("NFe") + chave);

    w.writeStartElement(QStringLiteral("ide"));
    // Issuer state, random code, model, series, number, emission type and check digit are all cut
    // from the key, so the XML cannot contradict it.
    w.writeTextElement(QStringLiteral("cUF"), chave.left(2));
    w.writeTextElement(QStringLiteral("cNF"), chave.mid(35, 8));
    w.writeTextElement(QStringLiteral("natOp"), s(n, "NATUREZA_OPERACAO").isEmpty() ? natureza(primeiroCfop) : s(n, "NATUREZA_OPERACAO"));
    w.writeTextElement(QStringLiteral("mod"), chave.mid(20, 2));
    // The conversion to a number drops the padding of the key: series "001" becomes 1, and number
    // "000012345" below becomes 12345.
    w.writeTextElement(QStringLiteral("serie"), QString::number(chave.mid(22, 3).toInt()));
    w.writeTextElement(QStringLiteral("nNF"), QString::number(chave.mid(25, 9).toLongLong()));
    w.writeTextElement(QStringLiteral("dhEmi"), dataHora(emissao, fuso));
    if (!n.at("DATA_SAIDA_ENTRADA").isNull()) {
        QDateTime saida = n.at("DATA_SAIDA_ENTRADA").toDate().toQDateTime();
        // A bare exit date reads as midnight and would fall before an issue later that day, so it
        // is raised to the issue time.
        if (saida < emissao) saida = emissao;
        w.writeTextElement(QStringLiteral("dhSaiEnt"), dataHora(saida, fuso));
    }
    w.writeTextElement(QStringLiteral("tpNF"), QString::number(int(d(n, "TIPO_DOCUMENTO"))));
    // Inside the state, interstate or abroad, as the operation's code says.
    const int esfera = primeiroCfop / 1000 % 4;
    // Codes 1 to 3 are entries and 5 to 7 exits with the same scopes, hence the remainder by 4:
    // 1102 and 5102 give 1, 2102 and 6102 give 2, 3102 and 7102 give 3. A remainder of 0 falls
    // back to 1.
    w.writeTextElement(QStringLiteral("idDest"), QString::number(esfera == 0 ? 1 : esfera));
    w.writeTextElement(QStringLiteral("cMunFG"), QString::number(qint64(d(cidadeEmit, "CODIGO_IBGE"))));
    w.writeTextElement(QStringLiteral("tpImp"), QStringLiteral("1"));
    w.writeTextElement(QStringLiteral("tpEmis"), chave.mid(34, 1));
    w.writeTextElement(QStringLiteral("cDV"), chave.right(1));
    // The protocol repeats this value, so the two must change together.
    w.writeTextElement(QStringLiteral("tpAmb"), QStringLiteral("2"));
    // The hundreds digit marks a return: 1202 gives 202, then 2, so purpose 4; 1102 gives 1, so
    // the normal purpose.
    w.writeTextElement(QStringLiteral("finNFe"), primeiroCfop % 1000 / 100 == 2 ? QStringLiteral("4") : QStringLiteral("1"));
    w.writeTextElement(QStringLiteral("indFinal"), QStringLiteral("0"));
    w.writeTextElement(QStringLiteral("indPres"), QStringLiteral("9"));
    w.writeTextElement(QStringLiteral("procEmi"), QStringLiteral("0"));
    w.writeTextElement(QStringLiteral("verProc"), QStringLiteral("Norva 1.0"));
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("emit"));
    documento(w, s(e, "CGC"));
    w.writeTextElement(QStringLiteral("xNome"), s(e, "RAZAO_SOCIAL"));
    elemento(w, "xFant", s(e, "NOME_FANTASIA"));
    endereco(w, "enderEmit", e, cidadeEmit, s(e, "UF"));
    w.writeTextElement(QStringLiteral("IE"), digits(s(e, "INSCRICAO_ESTADUAL")));
    // A blank regime is tested as text, because d() would print it as 0.
    w.writeTextElement(QStringLiteral("CRT"), s(e, "REGIME_TRIBUTARIO").isEmpty() ? QStringLiteral("3")
                                                                                 : QString::number(int(d(e, "REGIME_TRIBUTARIO"))));
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("dest"));
    // Document and name come from the note and the address from the entity, so a note whose entity
    // is missing still names its recipient.
    documento(w, s(n, "CNPJ_CPF_DEST"));
    w.writeTextElement(QStringLiteral("xNome"), s(n, "NOME_DEST"));
    endereco(w, "enderDest", dest, cidadeDest, ufDest);
    const QString ieDest = digits(s(dest, "INSCRICAO_ESTADUAL"));
    // The indicator and the IE element must agree: with no registration it is 9 and elemento()
    // leaves IE out.
    w.writeTextElement(QStringLiteral("indIEDest"), ieDest.isEmpty() ? QStringLiteral("9") : QStringLiteral("1"));
    elemento(w, "IE", ieDest);
    elemento(w, "email", s(dest, "EMAIL_NFE"));
    w.writeEndElement();

    // Summed in the item loop for the totals group; vProd and vIPI also enter the calculation of
    // vOutro.
    double vProd = 0, vBC = 0, vICMS = 0, vIPI = 0;
    int nItem = 0;
    for (const Row& it : itens) {
        const double total = d(it, "TOTAL_ITEM");
        vProd += total;
        w.writeStartElement(QStringLiteral("det"));
        // Numbered by position, while NUMERO_ITEM only sorts: items 1, 2 and 4 come out as 1, 2
        // and 3.
        w.writeAttribute(QStringLiteral("nItem"), QString::number(++nItem));
        w.writeStartElement(QStringLiteral("prod"));
        w.writeTextElement(QStringLiteral("cProd"), s(it, "CODIGO_PRODUTO"));
        w.writeTextElement(QStringLiteral("cEAN"), s(it, "EAN").isEmpty() ? QStringLiteral("SEM GTIN") : s(it, "EAN"));
        w.writeTextElement(QStringLiteral("xProd"), s(it, "DESCRICAO"));
        w.writeTextElement(QStringLiteral("NCM"), s(it, "NCM"));
        w.writeTextElement(QStringLiteral("CFOP"), QString::number(int(d(it, "CFOP"))));
        w.writeTextElement(QStringLiteral("uCom"), s(it, "UNIDADE_MEDIDA"));
        w.writeTextElement(QStringLiteral("qCom"), dec(d(it, "QUANTIDADE"), 4));
        // The unit price keeps ten decimals, while the line total below is the stored TOTAL_ITEM
        // and is not recalculated from price and quantity.
        w.writeTextElement(QStringLiteral("vUnCom"), dec(d(it, "VALOR_UNITARIO"), 10));
        w.writeTextElement(QStringLiteral("vProd"), dec(total));
        // The taxable unit, quantity and price repeat the commercial ones.
        w.writeTextElement(QStringLiteral("cEANTrib"), s(it, "EAN").isEmpty() ? QStringLiteral("SEM GTIN") : s(it, "EAN"));
        w.writeTextElement(QStringLiteral("uTrib"), s(it, "UNIDADE_MEDIDA"));
        w.writeTextElement(QStringLiteral("qTrib"), dec(d(it, "QUANTIDADE"), 4));
        w.writeTextElement(QStringLiteral("vUnTrib"), dec(d(it, "VALOR_UNITARIO"), 10));
        w.writeTextElement(QStringLiteral("indTot"), QStringLiteral("1"));
        w.writeEndElement();

        w.writeStartElement(QStringLiteral("imposto"));
        // Padded to three digits, the first being the origin and the other two the situation that
        // also names the group: "20" becomes "020", so origin 0 in ICMS20. An empty code ends up
        // as ICMS00.
        const QString cst = s(it, "CST_ICMS").rightJustified(3, QLatin1Char('0'));
        w.writeStartElement(QStringLiteral("ICMS"));
        w.writeStartElement(QStringLiteral("ICMS") + cst.mid(1));
        w.writeTextElement(QStringLiteral("orig"), cst.left(1));
        w.writeTextElement(QStringLiteral("CST"), cst.mid(1));
        // Situation 00 carries its base even at zero, the others only when there is one. The sums
        // grow inside this branch, so the totals count just what the items show.
        if (d(it, "BASE_CALCULO_ICMS") > 0 || cst.mid(1) == QLatin1String("00")) {
            w.writeTextElement(QStringLiteral("modBC"), QStringLiteral("3"));
            w.writeTextElement(QStringLiteral("vBC"), dec(d(it, "BASE_CALCULO_ICMS")));
            w.writeTextElement(QStringLiteral("pICMS"), dec(d(it, "ALIQUOTA_ICMS")));
            w.writeTextElement(QStringLiteral("vICMS"), dec(d(it, "VALOR_ICMS")));
            vBC += d(it, "BASE_CALCULO_ICMS");
            vICMS += d(it, "VALOR_ICMS");
        }
        w.writeEndElement();
        w.writeEndElement();
        w.writeStartElement(QStringLiteral("IPI"));
        w.writeTextElement(QStringLiteral("cEnq"), QStringLiteral("999"));
        w.writeStartElement(QStringLiteral("IPITrib"));
        // The IPI group is written for each item, also at zero, with 49 when the item has no code
        // of its own.
        w.writeTextElement(QStringLiteral("CST"), s(it, "CST_IPI").isEmpty() ? QStringLiteral("49") : s(it, "CST_IPI"));
        w.writeTextElement(QStringLiteral("vBC"), dec(d(it, "BASE_CALCULO_IPI")));
        w.writeTextElement(QStringLiteral("pIPI"), dec(d(it, "ALIQUOTA_IPI")));
        w.writeTextElement(QStringLiteral("vIPI"), dec(d(it, "VALOR_IPI")));
        vIPI += d(it, "VALOR_IPI");
        w.writeEndElement();
        w.writeEndElement();
        // Both taxes share one shape and differ in name only: "PIS" gives PISOutr, pPIS and vPIS.
        // Their amounts are fixed at zero, as are vPIS and vCOFINS in the totals.
        for (const char* tributo : {"PIS", "COFINS"}) {
            const QString t = QLatin1String(tributo);
            w.writeStartElement(t);
            w.writeStartElement(t + QStringLiteral("Outr"));
            w.writeTextElement(QStringLiteral("CST"), s(it, t == QLatin1String("PIS") ? "CST_PIS" : "CST_COFINS"));
            w.writeTextElement(QStringLiteral("vBC"), QStringLiteral("0.00"));
            w.writeTextElement(QStringLiteral("p") + t, QStringLiteral("0.0000"));
            w.writeTextElement(QStringLiteral("v") + t, QStringLiteral("0.00"));
            w.writeEndElement();
            w.writeEndElement();
        }
        w.writeEndElement();
        elemento(w, "infAdProd", s(it, "INFORMACOES_ADICIONAIS"));
        w.writeEndElement();
    }

    // The note's total with what the entry adds to or takes from the goods.
    const double vNF = d(n, "VALOR_TOTAL");
    // All three are 0 when the note has no entry invoice, and any difference then lands in vOutro.
    const double vFrete = d(entrada, "FRETE"), vDesc = d(entrada, "DESCONTOS"), vST = d(entrada, "SUBSTITUICAO_ICMS");
    // The remainder that makes the parts meet the note's total: goods 1000, IPI 50, freight 30 and
    // discount 20 make 1060, so a total of 1075 leaves 15. A smaller total gives 0, not a negative
    // amount.
    const double vOutro = std::max(0.0, vNF - (vProd + vIPI + vST + vFrete - vDesc));
    w.writeStartElement(QStringLiteral("total"));
    w.writeStartElement(QStringLiteral("ICMSTot"));
    // The order of this table is the order of the elements in the XML, and zero entries are
    // printed as 0.00 too, so keep a new entry in its place in the layout.
    const std::pair<const char*, double> totais[] = {
        {"vBC", vBC},   {"vICMS", vICMS}, {"vICMSDeson", 0}, {"vFCP", 0},        {"vBCST", 0},      {"vST", vST},
        {"vFCPST", 0},  {"vFCPSTRet", 0}, {"vProd", vProd},  {"vFrete", vFrete}, {"vSeg", 0},       {"vDesc", vDesc},
        {"vII", 0},     {"vIPI", vIPI},   {"vIPIDevol", 0},  {"vPIS", 0},        {"vCOFINS", 0},    {"vOutro", vOutro},
        {"vNF", vNF}};
    for (const auto& [nome, valor] : totais) w.writeTextElement(QLatin1String(nome), dec(valor));
    w.writeEndElement();
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("transp"));
    // 0 freight by the sender, 1 by the recipient, 9 none.
    w.writeTextElement(QStringLiteral("modFrete"), !transp.empty() ? QStringLiteral("1") : vFrete > 0 ? QStringLiteral("0") : QStringLiteral("9"));
    // The vehicle is nested here, so a plate is written only when there is a carrier.
    if (!transp.empty()) {
        w.writeStartElement(QStringLiteral("transporta"));
        // Checked first because documento() would write an empty CNPJ for a carrier without a
        // number.
        if (!digits(s(transp, "CGC")).isEmpty()) documento(w, s(transp, "CGC"));
        w.writeTextElement(QStringLiteral("xNome"), s(transp, "RAZAO_SOCIAL"));
        // The code for abroad is turned into empty text so that elemento() leaves the state out.
        elemento(w, "UF", s(transp, "UF") == QLatin1String("EX") ? QString() : s(transp, "UF"));
        w.writeEndElement();
        if (!s(entrada, "PLACA_VEICULO").isEmpty()) {
            w.writeStartElement(QStringLiteral("veicTransp"));
            w.writeTextElement(QStringLiteral("placa"), s(entrada, "PLACA_VEICULO"));
            w.writeTextElement(QStringLiteral("UF"), s(entrada, "UF_PLACA"));
            w.writeEndElement();
        }
    }
    // A kind of volume or a gross weight opens the group; a net weight alone does not.
    if (!s(entrada, "ESPECIE_VOLUMES").isEmpty() || d(entrada, "PESO_BRUTO") > 0) {
        w.writeStartElement(QStringLiteral("vol"));
        elemento(w, "esp", s(entrada, "ESPECIE_VOLUMES"));
        w.writeTextElement(QStringLiteral("pesoL"), dec(d(entrada, "PESO_LIQUIDO"), 3));
        w.writeTextElement(QStringLiteral("pesoB"), dec(d(entrada, "PESO_BRUTO"), 3));
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("pag"));
    w.writeStartElement(QStringLiteral("detPag"));
    w.writeTextElement(QStringLiteral("tPag"), QStringLiteral("90"));
    w.writeTextElement(QStringLiteral("vPag"), QStringLiteral("0.00"));
    w.writeEndElement();
    w.writeEndElement();

    // The entry's remarks stand in when the note has none, so a mark such as DEMO: GADO can show
    // up in this text.
    const QString infCpl = s(n, "INFORMACOES_COMPLEMENTARES").isEmpty() ? s(entrada, "OBSERVACOES") : s(n, "INFORMACOES_COMPLEMENTARES");
    if (!infCpl.isEmpty()) {
        w.writeStartElement(QStringLiteral("infAdic"));
        w.writeTextElement(QStringLiteral("infCpl"), infCpl);
        w.writeEndElement();
    }
    // An end closes whatever was opened last, so both must be closed here for the protocol to
    // stand beside the note and not inside it.
    w.writeEndElement();   // infNFe
    w.writeEndElement();   // NFe

    // The authority's answer: the protocol of the database with a digest of the note.
    const QByteArray infNFe = xml.mid(xml.indexOf("<infNFe"));
    // The slice above runs from the infNFe tag to the closing NFe tag, because nothing else is in
    // the buffer yet; taken after this point it would include the protocol.
    w.writeStartElement(QStringLiteral("protNFe"));
    w.writeAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    w.writeStartElement(QStringLiteral("infProt"));
    w.writeTextElement(QStringLiteral("tpAmb"), QStringLiteral("2"));
    w.writeTextElement(QStringLiteral("verAplic"), QStringLiteral("MS_NFE_PL009_V4"));
    w.writeTextElement(QStringLiteral("chNFe"), chave);
    // A note without an authorisation date uses its issue time.
    w.writeTextElement(QStringLiteral("dhRecbto"), dataHora(autorizacao.isValid() ? autorizacao : emissao, fuso));
    w.writeTextElement(QStringLiteral("nProt"), s(n, "NUMERO_PROTOCOLO"));
    // The 20 bytes of the SHA-1 become 28 characters in Base64.
    w.writeTextElement(QStringLiteral("digVal"),
                       QString::fromLatin1(QCryptographicHash::hash(infNFe, QCryptographicHash::Sha1).toBase64()));
    w.writeTextElement(QStringLiteral("cStat"), QStringLiteral("100"));
    w.writeTextElement(QStringLiteral("xMotivo"), QStringLiteral("Autorizado o uso da NF-e"));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();   // nfeProc
    w.writeEndDocument();
    return QString::fromUtf8(xml);
}

// Takes only notes whose XML column is still empty, so stored documents are kept and a second run
// changes just what is left.
void seedImpressao(Connection& conn)
{
    auto notas = rows(conn,
                      "SELECT ID_NOTA_FISCAL FROM NORVA_NFE.NOTA_FISCAL WHERE CODIGO_EMPRESA = 1 AND EMITENTE = 0 "
                      "AND SITUACAO = 'A' AND NUMERO_PROTOCOLO IS NOT NULL AND ARQUIVO_NFE IS NULL",
                      {});
    // The ids are already in memory, so updating the same table does not disturb the reading.
    for (const Row& r : notas) {
        const double id = r.at("ID_NOTA_FISCAL").toDouble();
        // An empty result means an unusable key; the column then stays NULL and the note is tried
        // again on the next run.
        const QString xml = nfeProcDemo(conn, id);
        if (!xml.isEmpty())
            exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET ARQUIVO_NFE = :1 WHERE ID_NOTA_FISCAL = :2",
                 {Value(xml.toStdString()), Value(id)});
    }
}

}  // namespace erp
