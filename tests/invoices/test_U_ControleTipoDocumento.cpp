// The company's e-document mode, and what the module does while the manager, correction-
// letter and event forms are not part of it.

#include "ListFixture.h"

#include "edoc_control/U_ControleTipoDocumento.h"

#include "platform/data/Errors.h"
#include "platform/ui/ScriptedDialogs.h"

using namespace invoicetest;
using namespace edoc_control;

namespace {

class ControleTipoDocumento : public SeededFixture {
protected:
    platform::ui::ScriptedDialogs dialogs;
    platform::ui::DialogsScope scope{dialogs};
    FabricasEdocScope nenhuma{TFabricasEdoc{}};
};

}  // namespace

TEST_F(ControleTipoDocumento, RetornaMensageiroReadsTheCompanysMode)
{
    const std::pair<int, QString> cases[] = {{1, "N"}, {3, "M"}, {4, ""}, {0, ""}};
    for (const auto& [empresa, modo] : cases) {
        QString m = "?";
        RetornaMensageiro(empresa, m);
        EXPECT_EQ(m, modo) << empresa;
    }
}

TEST_F(ControleTipoDocumento, WithoutTheFormsTheUserIsToldAndTheActionEnds)
{
    EXPECT_THROW(CriarGerenciadorEdoc(0, 1), platform::data::Abort);
    EXPECT_THROW(CriarCartaCorrecao("M"), platform::data::Abort);
    EXPECT_THROW(CriarConsultaEventosNFe(), platform::data::Abort);
    EXPECT_EQ(dialogs.Texts(), (QStringList{MsgGerenciadorIndisponivel, MsgCartaCorrecaoIndisponivel,
                                            MsgEventosIndisponivel}));
}

TEST_F(ControleTipoDocumento, InstalledFactoriesCreateTheForms)
{
    struct Manager : IImplementsEdoc {
        TNFe gerenciarNFe(std::int32_t id) override { return TNFe{id, {}, {}, {}, "A", "AUTORIZADA"}; }
        void fncSetIdentificador(const QString&) override {}
    } manager;
    double askedFor = 0;
    QString mode;
    TFabricasEdoc f;
    f.Gerenciador = [&](double empresa) -> IImplementsEdoc& {
        askedFor = empresa;
        return manager;
    };
    f.CartaCorrecao = [&](const QString& m) -> std::unique_ptr<IImplementsCCe> {
        mode = m;
        return nullptr;
    };
    FabricasEdocScope scope(std::move(f));
    EXPECT_EQ(&CriarGerenciadorEdoc(0, 3), &manager);
    EXPECT_EQ(askedFor, 3);
    CriarCartaCorrecao("M");
    EXPECT_EQ(mode, "M");
    EXPECT_TRUE(dialogs.Texts().isEmpty());
}
