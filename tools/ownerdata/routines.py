"""What the program does with a standard folder when it applies a code: the folder-structure entry
of every code and, per set-up routine, the folder properties it takes, the structures (with their
variants) it loads and the element-attribute groups it needs. The data must provide all of these."""

VARIANT_SUFFIX = {"Base": "", "Org": "ORG", "STListTitle": "TITLE", "STListExam": "EXAM", "STListBasic": "BASIC"}

B = ("Base",)
BO = ("Base", "Org")


def _routine(prologue=False, take=(), structures=(), attrs=(), sub_properties=()):
    return {"prologue": prologue, "take": list(take), "structures": list(structures),
            "attrs": list(attrs), "sub_properties": list(sub_properties)}


def _plus(*names):
    """Folder names followed by + in the routine table: property and structure with Org."""
    return [(n, BO) for n in names]


_BOOKS = ["B_SPC", "B_CHECK", "B_INST", "B_DEVICE", "B_EXAM", "B_MANUAL"]
_EZDOCS = ["PLAN", "SCHEDULE", "MEET", "MATERIAL", "PROCESS", "INSPECT", "SALVAGE", "MAINT", "OTHRS"]
_SURVEY_TAKE = ["SURVEY", "KITEN", "SUIJUN", "CHIKEI", "ROSEN", "KASEN", "YOUCHI", "DOC"]


def _boring(basic: bool):
    variants = ("STListTitle", "STListExam") + (("STListBasic",) if basic else ())
    return _routine(take=["BORING", "TEST", "OTHRS"], attrs=["BORING"],
                    structures=[("BORING", B), ("TEST", B), ("STLIST", variants), ("OTHRS", B)],
                    sub_properties=["COREPIC"])


ROUTINES = {
    "A": _routine(True, ["SPEC", "MEET", "PLAN", "OTHRS"], _plus("MEET", "PLAN", "OTHRS")),
    "B": _routine(True, ["SPEC", "MEET", "PLAN", "OTHRS", "FACILITY"], _plus("MEET", "PLAN", "OTHRS", "FACILITY")),
    "C": _routine(True, ["REPORT", "ICON"], _plus("REPORT")),
    "D": _routine(False, ["DRAWINGS", "DRAWINGF", "DRAWING"], [("DRAWING", B)], ["DRAWING"]),
    "E": _routine(False, ["DRAWINGS", "D_DRAWF", "DRAWING"], [("DRAWING", B)], ["DRAWING"]),
    "F": _routine(True, ["SPEC", "PLAN", "MEET", "REGISTER", "OTHRS", "ICON"],
                  _plus("PLAN", "MEET", "REGISTER", "OTHRS")),
    "G": _routine(True, ["SPEC", "PLAN", "MEET", "REGISTER", "OTHRS", "FACILITY"],
                  _plus("PLAN", "MEET", "REGISTER", "OTHRS", "FACILITY")),
    "H": _routine(True, ["SPEC", "MEET", "PLAN"] + _BOOKS + ["OTHRS", "K_LDR", "K_BOOK"],
                  _plus("MEET", "PLAN", *_BOOKS, "OTHRS", "K_LDR")),
    "I": _routine(True, ["SPEC", "MEET", "PLAN"] + _BOOKS + ["D_LDR", "D_SPC", "D_CHECK", "D_DEVICE", "D_EXAM",
                                                             "D_MANUAL", "OTHRS", "K_BOOK", "K_DRAW"],
                  _plus("MEET", "PLAN", *_BOOKS, "D_LDR", "OTHRS")),
    "J": _routine(True, ["SPEC", "MEET", "PLAN"] + _BOOKS + ["OTHRS", "REGISTER", "REGIST_K_LDR", "K_BOOK"],
                  _plus("MEET", "PLAN", *_BOOKS, "OTHRS", "REGISTER", "REGIST_K_LDR")),
    "K": _routine(True, ["SPEC", "MEET", "PLAN"] + _BOOKS + ["OTHRS", "REGISTER", "REGIST_K_LDR", "K_BOOK", "ICON"],
                  _plus("MEET", "PLAN", *_BOOKS, "OTHRS", "REGISTER", "REGIST_K_LDR")),
    "L": _routine(False, ["PHOTO"], [("PHOTO", B)], ["PHOTO"]),
    "M": _routine(False, _SURVEY_TAKE, [("SURVEY", B), ("SURV", BO)], ["SURVEY"]),
    "N": _routine(False, _SURVEY_TAKE + ["OTHRSOYO"], [("SURVEY", B), ("SURV", BO), ("SURV_DOC", B)], ["SURVEY"]),
    "O": _routine(False, _SURVEY_TAKE + ["KAKUTE"], [("SURVEY", B), ("SURV", BO)], ["SURVEY"]),
    "P": _boring(False),
    "Q": _boring(True),
    "R": _routine(False, ["BORING"], [("BORING", B)], ["BORING"]),
    "S": _routine(True, _EZDOCS, [("EZDOC", BO)]),
    "T": _routine(True, ["REPORT"], [("EZDOC", BO)]),
    "U": _routine(False, ["DRAWINGF", "DRAWING"], [("EZDRAWING", BO)], ["EZDRAWING"]),
    "V": _routine(True, ["DRAWINGF"] + _EZDOCS, [("EZDRAWING", BO), ("EZDOC", BO)]),
    "W": _routine(True, ["DRAWINGF"] + _EZDOCS + ["ICON"], [("EZDRAWING", BO), ("EZDOC", BO)]),
    "X": _routine(True, ["DRAWING", "REPORT"], [("EZDRAWING", BO), ("EZDOC", BO)]),
    "Y": _routine(True, ["DRAWING", "REPORT", "ICON"], [("EZDRAWING", BO), ("EZDOC", BO)]),
}

# The routine of every code and its folder-structure entry (None: no tree of its own).
KINDS = {
    1: ("Const03", "A"), 2: ("Design03", "C"), 3: (None, "D"), 4: ("EConst03", "B"), 5: ("EDesign03", "C"),
    6: (None, "D"), 7: ("MConst02", "H"), 8: ("MDesign02", "C"), 9: (None, "D"), 10: ("Survey02", "M"),
    11: ("Boring0150_H20", "P"), 12: (None, "L"), 13: (None, "L"), 14: ("Const02", "A"), 15: ("Design02", "C"),
    16: (None, "D"), 17: ("EConst01", "B"), 18: ("EDesign02", "C"), 19: (None, "D"), 20: ("MConst01", "I"),
    21: ("MDesign01", "C"), 22: (None, "E"), 23: ("Survey01", "M"), 24: ("Boring0140", "P"),
    25: ("Boring0130", "P"), 26: ("Boring0120", "R"), 27: ("Survey1509N", "O"), 28: (None, "L"), 29: (None, "L"),
    30: ("Const04", "A"), 31: (None, "D"), 32: (None, "L"), 33: ("Design04", "C"), 34: ("ConstEZ01", "S"),
    35: ("DesignEZ01", "T"), 36: (None, "U"), 37: ("Survey03", "N"), 38: ("Boring0150", "P"), 39: ("Const05", "F"),
    40: ("EConst05", "G"), 41: ("EDesign04", "C"), 42: (None, "D"), 43: (None, "L"), 44: ("Const05_H23", "F"),
    45: ("EConst05_H24", "G"), 46: ("ConstEZ02", "V"), 47: ("DesignEZ02", "X"), 48: ("MConst03", "J"),
    49: ("MDesign03", "C"), 50: (None, "D"), 51: ("Survey03N_H2603", "N"), 52: ("Const05_H28", "F"), 53: (None, "L"),
    54: (None, "D"), 55: ("EConst05_H28", "G"), 56: (None, "D"), 57: ("Design04_H28", "C"), 58: ("Boring0200", "Q"),
    59: (None, "D"), 60: ("MConst03_H28", "J"), 61: ("EDesign04_H28", "C"), 62: ("MDesign03_H28", "C"),
    63: ("Survey03_H28", "N"), 64: (None, "D"), 65: (None, "D"), 66: (None, "D"), 67: ("ConstEZ04", "W"),
    68: ("DesignEZ04", "Y"), 69: ("Survey03_H30", "N"), 70: ("ConstEZ04_R01", "W"), 71: ("MConst03_H31", "K"),
    72: (None, "L"), 73: ("ConstEZ04_R03", "W"), 74: ("ConstEZ04_R04", "W"),
}

# Codes that name the element names of the construction header in OutPutInfo.xml: the folder-structure
# entry, written with "Ez" instead of "EZ".
OUTPUT_CODES = [code for code, (entry, _) in KINDS.items() if entry and not entry.startswith(("Survey", "Boring"))]


def output_attr(code: int) -> str:
    return KINDS[code][0].replace("EZ", "Ez")
