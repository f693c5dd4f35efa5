-- Schema and seed rows of Resource.db, run once inside one transaction when the file is created.
-- The administrator's password is not part of this script: the creation step stores its hash.

-- Table: ZEMB_CLIENT
CREATE TABLE ZEMB_CLIENT (
  OID VARCHAR PRIMARY KEY UNIQUE COLLATE 'NOCASE',
  NAME VARCHAR UNIQUE COLLATE 'NOCASE',
  PASSWORD VARCHAR,
  PRIORITY INTEGER,
  ALLOWREPEAT VARCHAR,
  PERMISSIONS VARCHAR,
  EXTRA VARCHAR,
  GROUPID VARCHAR,
  WALLOPTION INTEGER,
  SIGNALOPTION INTEGER,
  MODEOPTION INTEGER,
  PLANOPTION INTEGER,
  MDEVICEOPTION INTEGER
);
INSERT INTO [ZEMB_CLIENT] ([OID], [NAME], [PRIORITY], [ALLOWREPEAT], [PERMISSIONS]) VALUES ('ZEMB_CLIENT.admin', 'admin', -1, 'true', '');

-- Table: ZEMB_GROUP
CREATE TABLE ZEMB_GROUP (
  OID VARCHAR NOT NULL UNIQUE COLLATE 'NOCASE',
  NAME VARCHAR NOT NULL,
  LEAF VARCHAR NOT NULL,
  GROUPID VARCHAR,
  PRIMARY KEY (NAME ASC, GROUPID ASC) ON CONFLICT FAIL
);
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_CLIENT.ROOT.ID', 'ZEMB_CLIENT', 'ZEMB_CLIENT', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_SIGNAL.ROOT.ID', 'ZEMB_SIGNAL', 'ZEMB_SIGNAL', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_SCENE.ROOT.ID', 'ZEMB_SCENE', 'ZEMB_SCENE', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_SCHEME.ROOT.ID', 'ZEMB_SCHEME', 'ZEMB_SCHEME', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_SIGNALPOOL.ROOT.ID', 'ZEMB_SIGNALPOOL', 'ZEMB_SIGNALPOOL', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_VWALL.ROOT.ID', 'ZEMB_VWALL', 'ZEMB_VWALL', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_MATRIX.ROOT.ID', 'ZEMB_MATRIX', 'ZEMB_MATRIX', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_MDEVICE.ROOT.ID', 'ZEMB_MDEVICE', 'ZEMB_MDEVICE', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_DVS.ROOT.ID', 'ZEMB_DVS', 'ZEMB_DVS', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_NDECOLLATOR.ROOT.ID', 'ZEMB_NDECOLLATOR', 'ZEMB_NDECOLLATOR', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_DISTRIBUTOR.ROOT.ID', 'ZEMB_DISTRIBUTOR', 'ZEMB_DISTRIBUTOR', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_PROCESSOR.ROOT.ID', 'ZEMB_PROCESSOR', 'ZEMB_PROCESSOR', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_UNIT.ROOT.ID', 'ZEMB_UNIT', 'ZEMB_UNIT', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_PREVIEW.ROOT.ID', 'ZEMB_PREVIEW', 'ZEMB_PREVIEW', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_LEDUNIT.ROOT.ID', 'ZEMB_LEDUNIT', 'ZEMB_LEDUNIT', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_LABEL_BOX.ROOT.ID', 'ZEMB_LABEL_BOX', 'ZEMB_LABEL_BOX', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_MDEVICE_LAYOUT.ROOT.ID', 'ZEMB_MDEVICE_LAYOUT', 'ZEMB_MDEVICE_LAYOUT', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_THIRDRESOURCESERVER.ROOT.ID', 'ZEMB_THIRDRESOURCESERVER', 'ZEMB_THIRDRESOURCESERVER', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_UNITLOOP.ROOT.ID', 'ZEMB_UNITLOOP', 'ZEMB_UNITLOOP', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_UNITINTERFACE.ROOT.ID', 'ZEMB_UNITINTERFACE', 'ZEMB_UNITINTERFACE', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_UNITWND.ROOT.ID', 'ZEMB_UNITWND', 'ZEMB_UNITWND', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_BHPROCDISTRIBUTOR.ROOT.ID', 'ZEMB_BHPROCDISTRIBUTOR', 'ZEMB_BHPROCDISTRIBUTOR', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_BHPROCDISPLAY.ROOT.ID', 'ZEMB_BHPROCDISPLAY', 'ZEMB_BHPROCDISPLAY', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('ZEMB_UNITNDECOLLATOR.ROOT.ID', 'ZEMB_UNITNDECOLLATOR', 'ZEMB_UNITNDECOLLATOR', '');
INSERT INTO [ZEMB_GROUP] ([OID], [NAME], [LEAF], [GROUPID]) VALUES ('RT_NOTSUPPORTED', 'ZEMB_BHPROCNDECOLLATOR', 'ZEMB_BHPROCNDECOLLATOR', '');

-- Table: ZEMB_MDEVICE
CREATE TABLE ZEMB_MDEVICE (
  OID VARCHAR PRIMARY KEY UNIQUE COLLATE 'NOCASE',
  NAME VARCHAR UNIQUE,
  MODEL VARCHAR,
  CTRLSTRING VARCHAR,
  EXTRA VARCHAR,
  GROUPID VARCHAR
);

-- Table: ZEMB_MATRIX
CREATE TABLE ZEMB_MATRIX (
  OID VARCHAR PRIMARY KEY UNIQUE COLLATE 'NOCASE',
  NAME VARCHAR UNIQUE,
  MODEL VARCHAR,
  CTRLSTRING VARCHAR,
  EXTRA VARCHAR,
  GROUPID VARCHAR
);

-- Table: ZEMB_PREVIEW
CREATE TABLE ZEMB_PREVIEW (
  OID VARCHAR PRIMARY KEY UNIQUE COLLATE 'NOCASE',
  NAME VARCHAR UNIQUE,
  MODEL VARCHAR,
  CTRLSTRING VARCHAR,
  EXTRA VARCHAR,
  GROUPID VARCHAR
);

-- Table: ZEMB_NDECOLLATOR
CREATE TABLE ZEMB_NDECOLLATOR (
  OID VARCHAR PRIMARY KEY UNIQUE COLLATE 'NOCASE',
  NAME VARCHAR UNIQUE,
  MODEL VARCHAR,
  CTRLSTRING VARCHAR,
  EXTRA VARCHAR,
  GROUPID VARCHAR
);

-- Table: ZEMB_DVS
CREATE TABLE ZEMB_DVS (
  OID VARCHAR UNIQUE COLLATE 'NOCASE' PRIMARY KEY,
  NAME VARCHAR UNIQUE,
  MODEL VARCHAR,
  CTRLSTRING VARCHAR,
  EXTRA VARCHAR,
  GROUPID VARCHAR
);

-- Table: ZEMB_DISTRIBUTOR
CREATE TABLE ZEMB_DISTRIBUTOR (
  OID VARCHAR PRIMARY KEY UNIQUE COLLATE 'NOCASE',
  NAME VARCHAR UNIQUE,
  MODEL VARCHAR,
  CTRLSTRING VARCHAR,
  EXTRA VARCHAR,
  GROUPID
);

-- Table: ZEMB_SCHEME
CREATE TABLE ZEMB_SCHEME (
  OID VARCHAR PRIMARY KEY UNIQUE COLLATE 'NOCASE',
  NAME VARCHAR UNIQUE,
  MANUAL VARCHAR,
  REPEAT VARCHAR,
  WEEK VARCHAR,
  SCHEDULE VARCHAR,
  WALL_ID VARCHAR,
  GROUPID VARCHAR
);

-- Table: ZEMB_SIGNALPOOL
CREATE TABLE ZEMB_SIGNALPOOL (
  OID VARCHAR COLLATE 'NOCASE' PRIMARY KEY,
  NAME VARCHAR UNIQUE,
  MILLISECONDS INTEGER,
  GROUPID VARCHAR
);

-- Table: XML_UI
CREATE TABLE XML_UI (
  TYPE VARCHAR COLLATE 'NOCASE',
  MODEL VARCHAR COLLATE 'NOCASE',
  XML VARCHAR,
  PRIMARY KEY (MODEL, TYPE)
);

-- Table: MATRIX_SCRIPT
CREATE TABLE MATRIX_SCRIPT (
  MODEL VARCHAR PRIMARY KEY COLLATE 'NOCASE',
  SCRIPT VARCHAR
);
-- Line ends of the scripts are CR LF.
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('AD', replace('const string sp = ''^-^'';
const bool bMore = false;
const uint nCmdDelay = 0;
const uint nSwitchDelay = 0;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
code += output + ''Ma'' + input + ''#a'';
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more

}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('AiWeiSheng', replace('const string sp = ''^-^'';
const bool bMore = false;
const uint nCmdDelay = 100;
const uint nSwitchDelay = 0;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
code += ''\rG'' +fmt(output, ''0'', 2) + ''<'' + fmt(input, ''0'', 2) + ''\r'';
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more

}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('AV  SuQianRenFang', replace('const string sp = ''^-^'';
const bool bMore = false;
const uint nCmdDelay = 0;
const uint nSwitchDelay = 0;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
code += ''L1'' + fmt(input, ''0'', 3) + ''>'' + fmt(output, ''0'', 3) + ''R#'';
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more

}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('BoXinZhiYuan RGB1608', replace('const string sp = ''^-^'';
const bool bMore = false;
const uint nCmdDelay = 0;
const uint nSwitchDelay = 0;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
uint8 inp = input-1; uint8 outp = output-1; check = 0x62 + 0x02 + 0x02 + outp + inp; code += mem(0xEB620202) + mem(inp) + mem(outp) + mem(check) ;
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more

}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('ChunZhongKeJi', replace('const string sp = ''^-^'';
const bool bMore = false;
const uint nCmdDelay = 0;
const uint nSwitchDelay = 0;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
uint8 inp = input-1; uint8 outp = output-1; check = 0x96 + 0x00 + 0x01 + 0x04 + 0xA0 + outp + inp; if (0x96 == check) check = 0x6A; code += mem(0x96000104A0) + mem(output - 1) + mem(input - 1) + chr(check) ;
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more

}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('Creator', replace('const string sp = ''^-^'';
const bool bMore = true;
const uint nCmdDelay = 5;
const uint nSwitchDelay = 10;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
code += input + ''V'' + output + ''.'';
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more
code += input + ''V''; for (uint o = 0; o < len_output; ++o) { code += outputs[o] + '',''; } code.resize(code.length() - 1); code += ''.'';
}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('Creator RGB1616', replace('const string sp = ''^-^'';
const bool bMore = false;
const uint nCmdDelay = 5;
const uint nSwitchDelay = 10;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
code += '' RGB161601'' + fmt(input, ''0'', 2) + fmt(output, ''0'', 2) + ''ST'';
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more

}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('Cuanbo', replace('const string sp = ''^-^'';
const bool bMore = true;
const uint nCmdDelay = 0;
const uint nSwitchDelay = 0;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
code += input + ''X'' + output + ''.'';
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more
code += input + ''X''; for (uint o = 0; o < len_output; ++o) { code += outputs[o] + ''&''; } code.resize(code.length() - 1); code += ''.'';
}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('Digibird', replace('const string sp = ''^-^'';
const bool bMore = true;
const uint nCmdDelay = 0;
const uint nSwitchDelay = 0;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
code += input + '','' + output + '',V'';
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more
for (uint o = 0; o < len_output; ++o) { code += input + '','' + outputs[o] + '',''; } code += ''V'';
}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('EXTRON', replace('const string sp = ''^-^'';
const bool bMore = true;
const uint nCmdDelay = 0;
const uint nSwitchDelay = 0;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
code += input + ''*'' + output + ''&'';
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more
for (uint o = 0; o < len_output; ++o) { code += input + ''*'' + outputs[o] + ''&\r''; }
}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('HaoDe', replace('const string sp = ''^-^'';
const bool bMore = false;
const uint nCmdDelay = 200;
const uint nSwitchDelay = 0;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
code += ''!1:R'' + input + ''*'' + output + ''\r'';
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more

}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('JiaHe', replace('const string sp = ''^-^'';
const bool bMore = false;
const uint nCmdDelay = 0;
const uint nSwitchDelay = 0;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
code += mem(0xf1) + mem(input - 1) + mem(output + 15);
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more

}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('JieCheng', replace('const string sp = ''^-^'';
const bool bMore = false;
const uint nCmdDelay = 5;
const uint nSwitchDelay = 10;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
str = ''AS01V'' + fmt(output-1, ''0H'', 2) + fmt(input-1, ''0H'', 2) + ''T''; uint8 check = 0; const auto len = str.length(); for (uint o = 0; o < len; ++o) { check ^= ord(str[o]); } code += mem(0x01) + str + fmt(check, ''0H'', 2) + mem(0x04);
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more

}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('KARMER VP-82ETH', replace('const string sp = ''^-^'';
const bool bMore = false;
const uint nCmdDelay = 500;
const uint nSwitchDelay = 10;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
code += chr(0x01) + chr(0x80 + input) + chr(0x80 + output) + chr(0x81);
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more

}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('KARMER VP-88ETH', replace('const string sp = ''^-^'';
const bool bMore = false;
const uint nCmdDelay = 500;
const uint nSwitchDelay = 10;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
code += chr(0x01) + chr(0x80 + input) + chr(0x80 + output) + chr(0x83);
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more

}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('KD2800', replace('const string sp = ''^-^'';
const bool bMore = false;
const uint nCmdDelay = 0;
const uint nSwitchDelay = 10;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
str = ''WRNx'' + fmt(output-1, ''0H'', 2) + ''y'' + fmt(input-1, ''0H'', 2); uint8 check = 0; const auto len = str.length(); for (uint o = 0; o < len; ++o) { check ^= ord(str[o]); } code += mem(0x01) + str + fmt(check, ''0H'', 2) + mem(0x04);
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more

}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('KeDi 96x96--', replace('const string sp = ''^-^'';
const bool bMore = true;
const uint nCmdDelay = 100;
const uint nSwitchDelay = 500;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
code += ''*'' + fmt(input, ''0'', 2) + ''R'' + fmt(output, ''0'', 2) + ''#'';
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more
code += ''*'' + fmt(input, ''0'', 2) + ''R''; for (uint o = 0; o < len_output; ++o) { code += fmt(outputs[o], ''0'', 2) + '',''; } code.resize(code.length() - 1); code += ''#'';
}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('KeDi 96x96++', replace('const string sp = ''^-^'';
const bool bMore = true;
const uint nCmdDelay = 100;
const uint nSwitchDelay = 500;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
code += ''*'' + fmt(input, ''0'', 3) + ''R'' + fmt(output, ''0'', 3) + ''#'';
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more
code += ''*'' + fmt(input, ''0'', 3) + ''R''; for (uint o = 0; o < len_output; ++o) { code += fmt(outputs[o], ''0'', 3) + '',''; } code.resize(code.length() - 1); code += ''#'';
}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('redApple', replace('const string sp = ''^-^'';
const bool bMore = true;
const uint nCmdDelay = 0;
const uint nSwitchDelay = 0;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
uint8 inp = input-1; uint8 outp = output-1; uint8 check = 0x96 + 0x00 + 0x01 + 0x04 + 0xA0 + outp + inp; check = 0xff&check; if (0x96 == check) check = 0x6A; code += mem(0x96000104A0) + mem(output - 1) + mem(input - 1) + mem(check) ;
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more
uint8 inp = input-1; uint8 len = len_output*2 + 2; uint8 check = 0x96 + 0x01 + 0x01 + 0xA0 + len; string str; for (uint o = 0; o < len_output; ++o) { uint8 outp = outputs[o] - 1; str+= chr(outp) + chr(inp); check += outp + inp; } check = 0xff&check; if (0x96 == check) check = 0x6A; code += mem(0x960101) + chr(len) + chr(0xA0) + str + mem(check);
}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('ShiTiao', replace('const string sp = ''^-^'';
const bool bMore = true;
const uint nCmdDelay = 5;
const uint nSwitchDelay = 50;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
code += ''A'' + fmt(output, ''0'', 2) + ''<'' + fmt(input, ''0'', 2) + ''!'';
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more
code += ''A''; for (uint o = 0; o < len_output; ++o) { code += chr(outputs[o]) + chr(input); } code += ''<#'';
}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('ShiTiao VGA16x8', replace('const string sp = ''^-^'';
const bool bMore = false;
const uint nCmdDelay = 0;
const uint nSwitchDelay = 0;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
code += fmt(output, ''0'', 2) + fmt(input, ''0'', 2) + ''C'';
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more

}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('SilMicro', replace('const string sp = ''^-^'';
const bool bMore = true;
const uint nCmdDelay = 0;
const uint nSwitchDelay = 0;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
code += mem(0x23410304) + chr(output) + chr(input) + mem(0x56FF);
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more
uint8 len = 0; str = ''''; for (uint o = 0; o < len_output; ++o) { str += chr(outputs[o] - 1) + chr(input-1) + ''F''; len += 3; } code += mem(0x2341) + chr(len) + chr(0x04) + str + mem(0xFF);
}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('Quelt', replace('const string sp = ''^-^'';
const bool bMore = false;
const uint nCmdDelay = 5;
const uint nSwitchDelay = 50;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
code += input + ''*'' + output + ''!'';
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more

}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('YHT-RGB', replace('const string sp = ''^-^'';
const bool bMore = false;
const uint nCmdDelay = 100;
const uint nSwitchDelay = 0;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
check = 0x10 + 0x10 + 0xC1 + input + output + 0x02; code += mem(0xFC1010C102) + chr(input) + chr(output) + chr(check);
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more

}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));
INSERT INTO [MATRIX_SCRIPT] ([MODEL], [SCRIPT]) VALUES ('ZhaoKe', replace('const string sp = ''^-^'';
const bool bMore = false;
const uint nCmdDelay = 0;
const uint nSwitchDelay = 0;

void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)	{		code = '''';		string str;		uint8 check = 0; 		const auto len_input = inputs.length();		auto len = outputs_array.length();		if (len_input < len)		{			len = len_input;		}				if (!bMore)		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];				const auto len_output = outputs.length();				for (uint o = 0; o < len_output; ++o)				{
auto output = outputs[o];
{//begin_one_to_one
code += mem(0xFF0031) + chr(input) + chr(output) + chr(0xAA);
}//end_one_to_one
code += sp;				}			}		}		else		{			for (uint i = 0; i < len; ++i)			{				auto input = inputs[i];				auto @outputs = outputs_array[i];
const auto len_output = outputs.length();

{//begin_one_to_more

}//end_one_to_more
code += sp;			}		}	}
', char(10), char(13, 10)));

-- Table: CUSTOM_PIXELDATA
CREATE TABLE CUSTOM_PIXELDATA (
  OID VARCHAR PRIMARY KEY,
  DATA VARCHAR
);

-- Table: SIGNAL_PARAM_FILE
CREATE TABLE SIGNAL_PARAM_FILE (
  SIGNAL_ID VARCHAR PRIMARY KEY COLLATE 'NOCASE',
  PARAM_FILE VARCHAR COLLATE 'NOCASE'
);

-- Table: OUTCHANNELPORT
CREATE TABLE OUTCHANNELPORT (
  OID VARCHAR COLLATE 'NOCASE',
  CHANNEL INTEGER,
  OUTPUT VARCHAR,
  AVAILABLEINPUT VARCHAR,
  CHANNEL_TYPE VARCHAR COLLATE 'NOCASE',
  PRIMARY KEY (OID, CHANNEL, CHANNEL_TYPE) ON CONFLICT REPLACE
);

-- Table: VWALL_BHPROC_INFO
CREATE TABLE VWALL_BHPROC_INFO (
  OID VARCHAR COLLATE 'NOCASE',
  PROC_ID VARCHAR COLLATE 'NOCASE',
  BEGIN_X INTEGER DEFAULT (-1),
  BEGIN_Y INTEGER DEFAULT (-1),
  END_X INTEGER DEFAULT (-1),
  END_Y INTEGER DEFAULT (-1),
  PRIMARY KEY (OID, PROC_ID, BEGIN_X, BEGIN_Y, END_X, END_Y) ON CONFLICT REPLACE
);

-- Table: VWALL_UNIT_INFO
CREATE TABLE VWALL_UNIT_INFO (
  OID VARCHAR COLLATE 'NOCASE',
  CUBE_ID VARCHAR UNIQUE ON CONFLICT REPLACE COLLATE 'NOCASE',
  X INTEGER DEFAULT (-1),
  Y INTEGER DEFAULT (-1),
  PRIMARY KEY (OID, CUBE_ID) ON CONFLICT REPLACE
);

-- Table: VWALL_SIGBORADS
CREATE TABLE VWALL_SIGBORADS (
  WALL_ID VARCHAR COLLATE 'NOCASE',
  PROC_ID VARCHAR COLLATE 'NOCASE',
  IP VARCHAR,
  SLOT INTEGER,
  CHANNEL INTEGER DEFAULT (-1),
  X INTEGER DEFAULT (-1),
  Y INTEGER DEFAULT (-1),
  BORAD_TYPE VARCHAR,
  PRIMARY KEY (WALL_ID, PROC_ID, IP, SLOT, CHANNEL, X, Y, BORAD_TYPE) ON CONFLICT REPLACE
);

-- Table: SIGNALCIRCLELIST
CREATE TABLE SIGNALCIRCLELIST (
  OID VARCHAR,
  SIGNAL_ID VARCHAR,
  PRIMARY KEY (OID, SIGNAL_ID) ON CONFLICT REPLACE
);

-- Table: BHPROCESSOR_SIGBORADS
CREATE TABLE BHPROCESSOR_SIGBORADS (
  OID VARCHAR COLLATE 'NOCASE',
  IP VARCHAR,
  SLOT INTEGER,
  CHANNEL INTEGER DEFAULT (-1),
  X INTEGER DEFAULT (-1),
  Y INTEGER DEFAULT (-1),
  BORAD_TYPE VARCHAR,
  PRIMARY KEY (OID, IP, SLOT, CHANNEL, X, Y, BORAD_TYPE) ON CONFLICT REPLACE
);

-- Table: NDECOLLATOR_WINDOW
CREATE TABLE NDECOLLATOR_WINDOW (
  OID VARCHAR COLLATE 'NOCASE',
  OUTPORT INTEGER,
  INPORT INTEGER,
  [LEFT] INTEGER,
  TOP INTEGER,
  WIDTH INTEGER,
  HEIGHT INTEGER,
  PRIMARY KEY (OID, OUTPORT, INPORT) ON CONFLICT REPLACE
);

-- Table: NDECOLLATOR
CREATE TABLE NDECOLLATOR (
  OID VARCHAR COLLATE 'NOCASE',
  [ROW] INTEGER,
  [COLUMN] INTEGER,
  OUTPORT INTEGER,
  PRIMARY KEY (OID, OUTPORT) ON CONFLICT REPLACE
);

-- Table: SCHEME_EVENT
CREATE TABLE SCHEME_EVENT (
  OID VARCHAR COLLATE 'NOCASE',
  TYPE VARCHAR,
  MILLISECONDS INTEGER,
  RESOURCE_ID VARCHAR
);

-- Table: ZEMB_PROCESSOR
CREATE TABLE ZEMB_PROCESSOR (
  OID VARCHAR PRIMARY KEY UNIQUE COLLATE 'NOCASE',
  NAME VARCHAR UNIQUE,
  MODEL VARCHAR,
  CTRLSTRING VARCHAR,
  COMMVERSION VARCHAR,
  [ROW] INTEGER DEFAULT (0),
  [COLUMN] INTEGER DEFAULT (0),
  WIDTH INTEGER DEFAULT (0),
  HEIGHT INTEGER DEFAULT (0),
  BEGIN_X INTEGER DEFAULT (-1),
  BEGIN_Y INTEGER DEFAULT (-1),
  END_X INTEGER DEFAULT (-1),
  END_Y INTEGER DEFAULT (-1),
  GROUPID VARCHAR
);

-- Table: ZEMB_THIRDRESOURCESERVER
CREATE TABLE ZEMB_THIRDRESOURCESERVER (
  OID VARCHAR NOT NULL UNIQUE COLLATE 'NOCASE',
  NAME VARCHAR NOT NULL UNIQUE ON CONFLICT FAIL,
  MODEL VARCHAR,
  EXTRA VARCHAR,
  GROUPID VARCHAR DEFAULT ('ZEMB_SIGNAL.ROOT.ID'),
  PRIMARY KEY (OID, GROUPID)
);

-- Table: CLIENT_OPERABLE_RES
CREATE TABLE CLIENT_OPERABLE_RES (
  USERID VARCHAR REFERENCES ZEMB_CLIENT (OID),
  RESOURCEID VARCHAR,
  RESOURCETYPE VARCHAR,
  PRIMARY KEY (USERID, RESOURCEID) ON CONFLICT REPLACE
);

-- Table: CLIENT_OPERABLE_GROUP
CREATE TABLE CLIENT_OPERABLE_GROUP (
  USERID VARCHAR REFERENCES ZEMB_CLIENT (OID) ON DELETE RESTRICT,
  GROUPID VARCHAR,
  PRIMARY KEY (USERID, GROUPID) ON CONFLICT REPLACE
);

-- Table: ZEMB_UNIT
CREATE TABLE ZEMB_UNIT (
  OID VARCHAR PRIMARY KEY UNIQUE COLLATE 'NOCASE',
  NAME VARCHAR,
  MODEL VARCHAR,
  CTRLSTRING VARCHAR,
  [ROW] INTEGER DEFAULT (0),
  [COLUMN] INTEGER DEFAULT (0),
  WIDTH INTEGER DEFAULT (0),
  HEIGHT INTEGER DEFAULT (0),
  X INTEGER DEFAULT (-1),
  Y INTEGER DEFAULT (-1),
  EXTRA VARCHAR,
  GROUPID VARCHAR,
  ENGINEMODEL VARCHAR,
  ENGINEMCUVER VARCHAR,
  ENGINEFPGAVER VARCHAR,
  ENGINEFLASHVER VARCHAR
);

-- Table: CLIENT_VWALL_RES
CREATE TABLE CLIENT_VWALL_RES (
  USERID VARCHAR REFERENCES ZEMB_CLIENT (OID) ON DELETE RESTRICT,
  WALLID VARCHAR,
  START_COLUMN VARCHAR,
  START_ROW INTEGER,
  END_COLUMN INTEGER,
  END_ROW INTEGER,
  PRIMARY KEY (USERID, WALLID, START_COLUMN, START_ROW, END_COLUMN, END_ROW) ON CONFLICT REPLACE
);

-- Table: ZEMB_MODE_SUBWALL
CREATE TABLE ZEMB_MODE_SUBWALL (
  OID VARCHAR COLLATE 'NOCASE',
  WALL_ID VARCHAR,
  DESKTOP_MODE VARCHAR,
  CLOSED_DESKTOP_MODE INTEGER DEFAULT (0),
  CLOSED_WND_TYPE VARCHAR,
  CLEAR_AREA VARCHAR,
  CUBE_DESKTOP_MODE VARCHAR
);

-- Table: PARAM_TABLE
CREATE TABLE PARAM_TABLE (
  PARAM_FILE VARCHAR COLLATE 'NOCASE',
  DEVICE_ID VARCHAR COLLATE 'NOCASE',
  DEVICE_TYPE VARCHAR COLLATE 'NOCASE',
  CHANNEL INTEGER,
  SIGNAL_OUTPUT VARCHAR COLLATE 'NOCASE',
  PARAM_XML VARCHAR,
  MODEL VARCHAR COLLATE 'NOCASE',
  PRIMARY KEY (PARAM_FILE, DEVICE_ID, DEVICE_TYPE, CHANNEL, SIGNAL_OUTPUT, MODEL)
);

-- Table: ZEMB_VWALL
CREATE TABLE ZEMB_VWALL (
  OID VARCHAR PRIMARY KEY UNIQUE COLLATE 'NOCASE',
  NAME VARCHAR UNIQUE,
  [ROW] INTEGER DEFAULT (0),
  [COLUMN] INTEGER DEFAULT (0),
  WIDTH VARCHAR DEFAULT (0),
  HEIGHT INTEGER DEFAULT (0),
  GROUPID VARCHAR,
  SYNC_X INTEGER DEFAULT (-1),
  SYNC_Y INTEGER DEFAULT (-1),
  WHOLEWIDTH INTEGER,
  WHOLEHEIGHT INTEGER
);

-- Table: SCENE_WINDOW
CREATE TABLE SCENE_WINDOW (
  OID VARCHAR COLLATE 'NOCASE',
  PARAM_FILE VARCHAR,
  GROUP_ID VARCHAR,
  WINDOW_TYPE VARCHAR,
  [LEFT] INTEGER,
  TOP INTEGER,
  WIDTH INTEGER,
  HEIGHT INTEGER,
  DESKTOP_TYPE INTEGER,
  Z_ORDER INTEGER,
  LOOP INTEGER,
  CUBE INTEGER,
  SPATH_ROAD VARCHAR,
  WALL_ID VARCHAR,
  PRIMARY KEY (OID, WINDOW_TYPE, [LEFT], TOP, WIDTH, HEIGHT, DESKTOP_TYPE, Z_ORDER, WALL_ID) ON CONFLICT REPLACE
);

-- Table: ZEMB_LABEL_BOX
CREATE TABLE ZEMB_LABEL_BOX (
  OID VARCHAR PRIMARY KEY UNIQUE COLLATE 'NOCASE',
  NAME VARCHAR UNIQUE,
  MODEL VARCHAR,
  CTRLSTRING VARCHAR,
  EXTRA VARCHAR,
  GROUPID VARCHAR
);

-- Table: MDEVICE_POSITION
CREATE TABLE MDEVICE_POSITION (
  OID VARCHAR COLLATE 'NOCASE',
  DEV_ID VARCHAR COLLATE 'NOCASE',
  BEGIN_X INTEGER DEFAULT (-1),
  BEGIN_Y INTEGER DEFAULT (-1),
  END_X INTEGER DEFAULT (-1),
  END_Y INTEGER DEFAULT (-1),
  PRIMARY KEY (OID, DEV_ID, BEGIN_X, BEGIN_Y, END_X, END_Y) ON CONFLICT REPLACE
);

-- Table: ZEMB_MDEVICE_LAYOUT
CREATE TABLE ZEMB_MDEVICE_LAYOUT (
  OID VARCHAR NOT NULL UNIQUE COLLATE 'NOCASE',
  NAME VARCHAR NOT NULL UNIQUE ON CONFLICT FAIL,
  [ROW] INTEGER DEFAULT (1),
  [COLUMN] INTEGER DEFAULT (1),
  GROUPID VARCHAR DEFAULT ('ZEMB_MDEVICE_LAYOUT.ROOT.ID'),
  PRIMARY KEY (OID, GROUPID)
);

-- Table: ZEMB_SIGNAL
CREATE TABLE ZEMB_SIGNAL (
  OID VARCHAR NOT NULL UNIQUE COLLATE 'NOCASE',
  NAME VARCHAR NOT NULL UNIQUE ON CONFLICT FAIL,
  OUTPUT VARCHAR COLLATE 'NOCASE',
  MODEL VARCHAR,
  EXTRA VARCHAR,
  GROUPID VARCHAR DEFAULT ('ZEMB_SIGNAL.ROOT.ID'),
  ATTACHAUDIO VARCHAR DEFAULT ('false'),
  SOUNDCHANNELS INTEGER DEFAULT (0),
  PRIMARY KEY (OID, GROUPID)
);

-- Table: ZEMB_SCENE
CREATE TABLE ZEMB_SCENE (
  OID VARCHAR PRIMARY KEY UNIQUE COLLATE 'NOCASE',
  NAME VARCHAR UNIQUE,
  WALL_ID VARCHAR,
  DESKTOP_MODE VARCHAR,
  CLOSED_DESKTOP_MODE INTEGER DEFAULT (0),
  CLOSED_WND_TYPE VARCHAR,
  CLEAR_AREA VARCHAR,
  CUBE_DESKTOP_MODE VARCHAR,
  EXTRA VARCHAR,
  GROUPID VARCHAR,
  MDEVICE_VIDEO_CLOSE VARCHAR,
  MDEVICE_AUDIO_CLOSE VARCHAR
);

-- Table: INCHANNELPORT
CREATE TABLE INCHANNELPORT (
  OID VARCHAR COLLATE 'NOCASE',
  CHANNEL INTEGER,
  HEADWATER_OID VARCHAR,
  HEADWATER_TYPE VARCHAR,
  HEADWATER_CHANNEL INTEGER DEFAULT (-1),
  OUTPUT VARCHAR,
  [DESC] VARCHAR,
  OUTPUTCOUNT INTEGER DEFAULT (1),
  PRIMARY KEY (OID, CHANNEL, HEADWATER_OID, HEADWATER_TYPE, HEADWATER_CHANNEL) ON CONFLICT REPLACE
);

-- Index: idx_RT_GROUP
CREATE INDEX idx_RT_GROUP ON ZEMB_GROUP (OID);
-- Index: idx_XML_UI
CREATE INDEX idx_XML_UI ON XML_UI (MODEL, TYPE);
-- Index: idx_MATRIX_SCRIPT
CREATE INDEX idx_MATRIX_SCRIPT ON MATRIX_SCRIPT (MODEL);
-- Index: idx_CUSTOM_DATA
CREATE INDEX idx_CUSTOM_DATA ON CUSTOM_PIXELDATA (OID);
-- Index: idx_SIGNAL_PARAM_FILE
CREATE INDEX idx_SIGNAL_PARAM_FILE ON SIGNAL_PARAM_FILE (SIGNAL_ID);
-- Index: idx_RT_PROCESSOR
CREATE INDEX idx_RT_PROCESSOR ON ZEMB_PROCESSOR (OID);
-- Index: idx_RT_CUBE
CREATE INDEX idx_RT_CUBE ON ZEMB_UNIT (OID);
-- Index: idx_PARAM_TABLE
CREATE INDEX idx_PARAM_TABLE ON PARAM_TABLE (PARAM_FILE, DEVICE_ID, DEVICE_TYPE, CHANNEL, SIGNAL_OUTPUT);
