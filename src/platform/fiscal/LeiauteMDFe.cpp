/*
 * Converts the TX2 text of an MDF-e by cutting the batch lines out of the text, letting the shared
 * walker build the XML from the field table, and passing that to ComSuplementoDFe with
 * arrumarRodoviario as the step that repairs the tree. The repair edits libxml2 nodes in place. It
 * joins split groups before sorting their children, because sorting alone would leave the
 * duplicates standing.
 */
#include "platform/fiscal/LeiauteMDFe.h"

#include "platform/fiscal/LeiauteTx2.h"
#include "platform/fiscal/LeituraXml.h"
#include "platform/fiscal/SuplementoDFe.h"

#include <libxml/tree.h>

#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace platform::fiscal {

extern const char* const kLeiauteMDFe;
const char* const kNsMDFe = "http://www.portalfiscal.inf.br/mdfe";

namespace {

bool elemento(xmlNodePtr n, const char* nome) { return EhElemento(n, nome, kNsMDFe); }
xmlNodePtr filho(xmlNodePtr pai, const char* nome) { return FilhoElemento(pai, nome, kNsMDFe); }

// The text walks the road modal group by group; the writer opens an element again where a
// group comes back to it. Siblings of one name are joined into the first.
void juntar(xmlNodePtr pai, const char* nome)
{
    xmlNodePtr primeiro = nullptr;
    for (xmlNodePtr c = pai ? pai->children : nullptr; c;) {
        // Taken now because c may be freed below.
        xmlNodePtr proximo = c->next;
        if (elemento(c, nome)) {
            if (!primeiro) {
                primeiro = c;
            } else {
                // Each pass detaches the first child, so the loop ends when c is empty. An infANTT
                // with RNTRC and a later one with valePed become one infANTT holding both. The
                // emptied element is unlinked before being freed, since xmlFreeNode does not
                // detach it.
                while (xmlNodePtr f = c->children) {
                    xmlUnlinkNode(f);
                    xmlAddChild(primeiro, f);
                }
                xmlUnlinkNode(c);
                xmlFreeNode(c);
            }
        }
        c = proximo;
    }
}

// The children in the layout's order (those of one name keep theirs).
void ordenar(xmlNodePtr pai, std::initializer_list<const char*> ordem)
{
    if (!pai) return;
    const auto posicao = [&](xmlNodePtr n) {
        int i = 0;
        for (const char* nome : ordem) {
            if (elemento(n, nome)) return i;
            ++i;
        }
        // Nodes not named in the list rank after all the named ones, so they are kept and go to
        // the end.
        return i;
    };
    std::vector<xmlNodePtr> filhos;
    for (xmlNodePtr c = pai->children; c; c = c->next) filhos.push_back(c);
    std::stable_sort(filhos.begin(), filhos.end(), [&](xmlNodePtr a, xmlNodePtr b) { return posicao(a) < posicao(b); });
    // All are detached before the first is added back, so appending them one by one reproduces the
    // sorted order.
    for (xmlNodePtr c : filhos) xmlUnlinkNode(c);
    for (xmlNodePtr c : filhos) xmlAddChild(pai, c);
}

// A manifest without a rodo element gets only its versaoModal set; one without infModal is left as
// it is.
void arrumarRodoviario(xmlNodePtr infMDFe)
{
    xmlNodePtr infModal = filho(infMDFe, "infModal");
    if (!infModal) return;
    // The layout's version of the modal, whatever the text says.
    xmlSetProp(infModal, BAD_CAST "versaoModal", BAD_CAST "3.00");
    xmlNodePtr rodo = filho(infModal, "rodo");
    if (!rodo) return;
    juntar(rodo, "infANTT");
    juntar(rodo, "veicTracao");
    ordenar(rodo, {"infANTT", "veicTracao", "veicReboque", "codAgPorto", "lacRodo"});
    if (xmlNodePtr antt = filho(rodo, "infANTT")) {
        // Two valePed may have come from different infANTT elements, so this join has to follow
        // the one above. The sort after it then brings every disp ahead of categCombVeic.
        juntar(antt, "valePed");
        ordenar(antt, {"RNTRC", "infCIOT", "valePed", "infContratante", "infPag"});
        ordenar(filho(antt, "valePed"), {"disp", "categCombVeic"});
        for (xmlNodePtr p = antt->children; p; p = p->next)
            if (elemento(p, "infPag"))
                ordenar(p, {"xNome", "CPF", "CNPJ", "idEstrangeiro", "Comp", "vContrato", "indAltoDesemp", "indPag",
                            "vAdiant", "indAntecipaAdiant", "infPrazo", "tpAntecip", "infBanc"});
    }
    ordenar(filho(rodo, "veicTracao"),
            {"cInt", "placa", "RENAVAM", "tara", "capKG", "capM3", "prop", "condutor", "tpRod", "tpCar", "UF"});
}

}  // namespace

QByteArray ConverterTx2MDFeParaXml(const QString& tx2)
{
    // The batch lines belong to the send, not to the manifest.
    static const QRegularExpression lote(QStringLiteral("^\\s*(idLote|versao)\\s*=.*$"),
                                         QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    static const TSuplementoDFe suplemento{"MDF-e", kNsMDFe, "infMDFe", "MDFe", "infMDFeSupl", "qrCodMDFe",
                                           "https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe="};
    QString texto = tx2;
    // The name must match in full up to the equals sign, so a line such as "versaoModal=3.00"
    // stays in the text.
    texto.remove(lote);
    return ComSuplementoDFe(ConverterTx2PeloLeiaute(kLeiauteMDFe, texto), suplemento, &arrumarRodoviario);
}

}  // namespace platform::fiscal
