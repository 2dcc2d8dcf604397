/*
 * Checks that switching the application's language dispatcher rewrites the captions and hints of
 * live forms, and that a form created later starts in the active language. The test form builds
 * its controls first, then fills a language component with Portuguese, Spanish and English texts
 * keyed by component name and property. The tests drive the dispatcher, which they share through
 * application(), and read the results back from the controls. The fixture sets Portuguese again
 * after each test, because the dispatcher outlives the forms and would carry the language over.
 */
#include "platform/ui/Application.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Form.h"
#include "platform/ui/Languages.h"
#include "platform/ui/Menus.h"

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// A record-edit form's texts, as its language component holds them.
class TF_Detail : public Form {
public:
    explicit TF_Detail(const QString& name = "F_DetailGrid2") : Form(nullptr, name)
    {
        auto* menu = new PopupMenu(this, "PopupMenu1");
        Novo1 = menu->Add("Novo1", "&Novo", "Ins");
        Grava1 = menu->Add("Grava1", "&Grava", "Ctrl+S");
        B_Sair = new SpeedButton(this, "B_Sair", "&Sair", "Fechar a tela");
        lang = new LangComponent(this, "siLang_F_DetailGrid2");
        lang->Add("Novo1", "Caption", "&Novo", "&Nuevo", "&New");
        lang->Add("B_Sair", "Hint", "Fechar a tela", "Cerra la pantalla", "Close the screen");
        lang->Add("Sumido", "Caption", "a", "b", "c");   // no such component: ignored
    }
    MenuItem *Novo1, *Grava1;
    SpeedButton* B_Sair;
    LangComponent* lang;
};

class Languages : public ::testing::Test {
protected:
    ~Languages() override { application().Languages().SetActiveLanguage(LangPortuguese); }
    LangDispatcher& dispatcher() { return application().Languages(); }
};

TEST_F(Languages, ChangingTheLanguageRecaptionsEveryFormThatCarriesTexts)
{
    TF_Detail a("F_A"), b("F_B");
    Form plain(nullptr, "F_Plain");
    plain.SetCaption("Sem textos");
    dispatcher().SetActiveLanguage(LangSpanish);
    EXPECT_EQ(a.Novo1->text(), "&Nuevo");
    EXPECT_EQ(b.B_Sair->toolTip(), "Cerra la pantalla");
    EXPECT_EQ(a.Grava1->text(), "&Grava");     // texts it does not hold stay as they are
    EXPECT_EQ(plain.Caption(), "Sem textos");
    dispatcher().SetActiveLanguage(LangEnglish);
    EXPECT_EQ(b.Novo1->text(), "&New");
    dispatcher().SetActiveLanguage(7);         // no such language: nothing changes
    EXPECT_EQ(dispatcher().ActiveLanguage(), LangEnglish);
    EXPECT_EQ(a.lang->AppliedLanguage(), LangEnglish);
}

TEST_F(Languages, AFormCreatedLaterStartsInTheActiveLanguageWithAnHeirsTexts)
{
    dispatcher().SetActiveLanguage(LangEnglish);
    class Heir : public TF_Detail {
    public:
        // Runs after the base constructor, so Grava1 and lang already exist and this text joins
        // the ones added there.
        Heir() { lang->Add("Grava1", "Caption", "&Grava", "&Graba", "&Save"); }
    };
    // English was chosen before the form existed, so no later switch can bring in the heir's
    // "&Save"; the creation has to.
    Heir* f = CreateForm<Heir>();
    EXPECT_EQ(f->Novo1->text(), "&New");
    EXPECT_EQ(f->Grava1->text(), "&Save");
    f->Free();
}

TEST_F(Languages, NamesAndTexts)
{
    EXPECT_EQ(dispatcher().LanguageByName("spanish"), LangSpanish);
    EXPECT_EQ(dispatcher().LanguageByName("Klingon"), 0);
    TF_Detail f;
    // The entry was added as "Novo1" and "Caption", so this lookup must ignore case.
    EXPECT_EQ(f.lang->Text("novo1", "caption", LangEnglish), "&New");
    // No text is held under number 4, and the answer is an empty string.
    EXPECT_EQ(f.lang->Text("Novo1", "Caption", 4), "");
}

}  // namespace
