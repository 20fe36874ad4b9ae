// Sends each event to the chosen form; a form that has nothing to show for
// an event is not called.
#include "decode/form.h"

void BeginForm(OutputForm form)
{
	if (form == OutputForm::Sarif)
		SarifBegin();
}

// Shows what the signature gives: a line in the records form only.
static void ShowSignature(OutputForm form)
{
	if (form == OutputForm::Records)
		RecordsSignature();
}

// Shows a file record: a line in the records form only; the other forms name
// the file with each message.
static void ShowFileRecord(OutputForm form, long long offset, std::string_view name)
{
	if (form == OutputForm::Records)
		RecordsFile(offset, name);
}

// Shows a message in the chosen form.
static void ShowMessage(OutputForm form, const ShownMessage &message)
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

bool ShowRecord(OutputForm form, const StreamRecord &record, Level &level)
{
	switch (record.Kind) {
	case RecordKind::Signature:
		ShowSignature(form);
		return false;
	case RecordKind::File:
		ShowFileRecord(form, record.Offset, record.File);
		return false;
	case RecordKind::Message:
		break;
	}
	level = LevelOf(record.Column, record.Text);
	ShownMessage message = {record.Offset,
	                        record.File,
	                        record.Line,
	                        record.Column,
	                        record.Text,
	                        level,
	                        KindOf(record.Column, record.Text)};
	ShowMessage(form, message);
	return true;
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
