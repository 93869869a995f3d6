// The questionnaire program's main sequence, on top of the door kit: the kit takes the caller
// over, the program puts its questionnaire, rewards a completed one, and the kit hands the
// caller back to the BBS.
#include "app/program.h"

#include "app/questionnaire.h"
#include "app/quiz_state.h"
#include "app/upgrade.h"
#include "kit/door_state.h"
#include "kit/lifecycle/startup.h"
#include "kit/output/output_core.h"
#include "pc/boot.h"

int quizzel_main(int argc, char** argv)
{
    pc::boot(argc, argv);
    kit_startup();

    init_door();
    door.life.door_name = "Quizzel";
    out_newline();
    out_line("Quizzel 1.1 04-01-91");
    out_newline();

    read_questionnaire_config();
    run_questionnaire(quiz.script_file, quiz.answers_file);
    upgrade_security();
    end_door();
}
