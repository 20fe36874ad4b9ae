// Sends each event to the chosen form; a form that has nothing to show for
// an event is not called.
#include "decode/form.h"

void BeginForm(OutputForm form)
{
	switch (form) {
	case OutputForm::Sarif:
		SarifBegin();
		break;
	case OutputForm::Lines:
	case OutputForm::Json:
	case OutputForm::Records:
	case OutputForm::Github:
		break;
	}
}

void ShowSignature(OutputForm form)
{
	switch (form) {
	case OutputForm::Records:
		RecordsSignature();
		break;
	case OutputForm::Lines:
	case OutputForm::Json:
	case OutputForm::Sarif:
	case OutputForm::Github:
		break;
	}
}

void ShowFileRecord(OutputForm form, long long offset, std::string_view name)
{
	switch (form) {
	case OutputForm::Records:
		RecordsFile(offset, name);
		break;
	case OutputForm::Lines:
	case OutputForm::Json:
	case OutputForm::Sarif:
	case OutputForm::Github:
		break;
	}
}

void ShowMessage(OutputForm form, const ShownMessage &message)
{
	switch (form) {
	case OutputForm::Lines:
		LinesMessage(message);
		break;
	case OutputForm::Json:
		JsonMessage(message);
		break;
	case OutputForm::Records:
		RecordsMessage(message);
		break;
	case OutputForm::Sarif:
		SarifMessage(message);
		break;
	case OutputForm::Github:
		GithubMessage(message);
		break;
	}
}

void EndForm(OutputForm form, const StreamEnd &end)
{
	switch (form) {
	case OutputForm::Records:
		RecordsEnd(end);
		break;
	case OutputForm::Sarif:
		SarifEnd(end);
		break;
	case OutputForm::Github:
		GithubEnd(end);
		break;
	case OutputForm::Lines:
	case OutputForm::Json:
		break;
	}
}
