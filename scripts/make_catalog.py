#!/usr/bin/env python3
"""Writes res/info.json, the catalog compiled into the hub.

The file is UTF-8 without a byte-order mark, tab-indented, with CRLF line ends,
the form the publisher's own tools produce. Run from anywhere:
    python3 scripts/make_catalog.py
"""

import json
import os

SITE = "https://parvel-dalvex.example"
VENDOR_KEY = "SOFTWARE\\Parvel-Dalvex"

FAMILIES = [
    ("Parvel-III", VENDOR_KEY + "\\Parvel-III"),
    ("DAT", VENDOR_KEY + "\\DAT"),
    ("SMALL", "SOFTWARE\\WOW6432Node\\Parvel-Dalvex\\SMALL"),
]

# family, app_id, name, tooltip, registry folder / value name, executable base name,
# linked components, published version, desktop entry (None: the module has none)
APPS = [
    ("Parvel-III", "frame", "ПАРВЕЛ Каркас",
     "Пространственный расчёт каркасов зданий методом конечных элементов",
     "Frame", ["graph", "report", "ifc", "dwg", "materials"], "3.00.3428", "parvel-frame"),
    ("Parvel-III", "foundation", "ПАРВЕЛ Фундамент",
     "Расчёт и конструирование фундаментов на естественном основании",
     "Foundation", ["graph", "report"], "3.00.3415", "parvel-foundation"),
    ("Parvel-III", "piles", "ПАРВЕЛ Сваи",
     "Расчёт одиночных свай, кустов и свайных полей",
     "Piles", ["report"], "3.01.3390", "parvel-piles"),
    ("Parvel-III", "steel", "ПАРВЕЛ Сталь",
     "Проверка и подбор сечений стальных конструкций",
     "Steel", ["report", "materials"], "3.00.3428", "parvel-steel"),
    ("Parvel-III", "concrete", "ПАРВЕЛ Железобетон",
     "Подбор армирования железобетонных элементов по предельным состояниям",
     "Concrete", ["report", "materials"], "3.00.3402", "parvel-concrete"),
    ("Parvel-III", "slab", "ПАРВЕЛ Плита",
     "Расчёт монолитных плит перекрытий и покрытий",
     "Slab", ["graph", "dwg"], "2.12.3120", "parvel-slab"),
    ("Parvel-III", "soil", "ПАРВЕЛ Грунт",
     "Осадки и несущая способность грунтового основания",
     "Soil", ["graph"], "3.00.3377", "parvel-soil"),
    ("Parvel-III", "loads", "ПАРВЕЛ Нагрузки",
     "Сбор снеговых, ветровых и гололёдных нагрузок",
     "Loads", ["report"], "5.7", "parvel-loads"),
    ("Parvel-III", "seismic", "ПАРВЕЛ Сейсмика",
     "Расчёт зданий и сооружений на сейсмические воздействия",
     "Seismic", ["graph", "report", "ifc"], "3.00.3428", "parvel-seismic"),
    ("DAT", "beam", "Балка",
     "Расчёт однопролётных и неразрезных балок",
     "Beam", ["report"], "4.2.1187", "dat-beam"),
    ("DAT", "column", "Колонна",
     "Проверка сжатых и внецентренно сжатых колонн",
     "Column", ["report"], "4.2.1187", "dat-column"),
    ("DAT", "truss", "Ферма",
     "Расчёт плоских стальных и деревянных ферм",
     "Truss", ["graph"], "4.1.1150", "dat-truss"),
    ("DAT", "connection", "Узлы",
     "Расчёт болтовых и сварных узлов стальных конструкций",
     "Connection", ["dwg"], "4.2.1203", "dat-connection"),
    ("DAT", "wall", "Стена",
     "Расчёт каменных и армокаменных стен",
     "Wall", ["report"], "3.9", "dat-wall"),
    ("DAT", "retaining", "Подпорная стена",
     "Устойчивость и прочность подпорных стен",
     "Retaining", [], "4.0.1099", "dat-retaining"),
    ("DAT", "timber", "Дерево",
     "Расчёт элементов и соединений деревянных конструкций",
     "Timber", [], "4.1.1142", "dat-timber"),
    ("DAT", "section", "Сечение",
     "Геометрические характеристики произвольных сечений",
     "Section", [], "12", "dat-section"),
    ("DAT", "crack", "Трещины",
     "Ширина раскрытия трещин в железобетонных элементах",
     "Crack", [], "4.2.1187", "dat-crack"),
    ("DAT", "anchor", "Анкер",
     "Расчёт анкерных болтов и закладных деталей",
     "Anchor", [], "4.0.1076", "dat-anchor"),
    ("DAT", "stair", "Лестница",
     "Расчёт железобетонных лестничных маршей и площадок",
     "Stair", [], "2.6", "dat-stair"),
    ("DAT", "punching", "Продавливание",
     "Проверка плит на продавливание у колонн",
     "Punching", [], "4.2.1195", "dat-punching"),
    ("DAT", "fire", "Огнестойкость",
     "Оценка огнестойкости несущих конструкций",
     "Fire", [], "4.1.1160", None),
    ("SMALL", "profiles", "Сортамент",
     "Справочник стального проката и его характеристик",
     "Profiles", [], "1.4.210", "small-profiles"),
    ("SMALL", "units", "Единицы",
     "Перевод единиц измерения нагрузок и напряжений",
     "Units", [], "7", None),
    ("SMALL", "viewer", "Просмотр отчётов",
     "Просмотр и печать отчётов расчётных модулей",
     "Viewer", [], "1.2.198", "small-viewer"),
]

ADDITIONAL_APPS = [
    ("graph", "Графический постпроцессор",
     "Изополя, эпюры и деформированные схемы результатов расчёта", "Graph", "parvel-graph"),
    ("report", "Генератор отчётов",
     "Пояснительная записка по результатам расчёта", "Report", "parvel-report"),
    ("ifc", "Импорт IFC",
     "Загрузка информационной модели здания из файлов IFC", "Ifc", "parvel-ifc"),
    ("dwg", "Экспорт DWG",
     "Выгрузка схем и чертежей армирования в формат DWG", "Dwg", "parvel-dwg"),
    ("materials", "База материалов",
     "Нормативные характеристики бетонов, сталей и грунтов", "Materials", "parvel-materials"),
]

INSTALLED_CATEGORIES = [
    ("Основания", ["foundation", "piles", "soil", "retaining", "anchor", "wall"]),
    ("Конструкции", ["steel", "concrete", "slab", "beam", "column", "truss",
                     "connection", "timber", "crack", "punching"]),
    ("Здания", ["frame", "loads", "seismic", "stair", "fire", "section", "profiles"]),
]

AVAILABLE_CATEGORIES = [
    ("ПАРВЕЛ-III", ["frame", "foundation", "piles", "steel", "concrete", "slab", "soil", "seismic"]),
    ("Утилиты", ["section", "profiles", "units", "viewer", "loads"]),
]


def exe_name(family, base):
    return ("Parvel" if family != "SMALL" else "Small") + base + ".exe"


def installed_keys(family, app_id, name, tooltip, base):
    return {
        "family": family,
        "app_id": app_id,
        "app_name": name,
        "tooltip": tooltip,
        "reg_version_folder": base,
        "reg_exe_key": base,
        "exe_name": exe_name(family, base),
    }


def catalog():
    apps = []
    for family, app_id, name, tooltip, base, linked, version, entry in APPS:
        app = installed_keys(family, app_id, name, tooltip, base)
        app["linked_apps"] = linked
        app["url"] = f"{SITE}/products/{app_id}"
        app["available_version"] = version
        if entry is not None:
            app["linux_desktop_entry"] = entry + ".desktop"
        apps.append(app)

    additional = []
    for app_id, name, tooltip, base, entry in ADDITIONAL_APPS:
        app = installed_keys("Parvel-III", app_id, name, tooltip, base)
        app["linux_desktop_entry"] = entry + ".desktop"
        additional.append(app)

    return {
        "$schema": "info.schema.json",
        "header": "ТИМ PARVEL",
        "sub_header": "Расчётные модули для проектирования зданий и сооружений в одном окне.",
        "copyright": "© 2024 ООО «Парвел-Далвекс». Все права защищены.\n"
                     "PARVEL является зарегистрированным товарным знаком.",
        "json_link": f"{SITE}/hub/info.json",
        "parvelIII_link": f"{SITE}/updates/ProductVersions.xml",
        "parvel_dat_link": f"{SITE}/updates/dat/version.json",
        "url_buttons": [
            {"name": "Сайт", "url": f"{SITE}/"},
            {"name": "Поддержка", "url": f"{SITE}/support"},
            {"name": "Обучение", "url": f"{SITE}/learning"},
        ],
        "families": [
            {"family": family, "reg_exe_path": path + "\\Paths", "reg_version_path": path}
            for family, path in FAMILIES
        ],
        "apps": apps,
        "additional_apps": additional,
        "installed_categories":
            [{"name": "Все", "is_all": True}]
            + [{"name": name, "apps": ids} for name, ids in INSTALLED_CATEGORIES]
            + [{"name": "Избранное", "is_favorite": True}],
        "available_categories":
            [{"name": name, "apps": ids} for name, ids in AVAILABLE_CATEGORIES]
            + [{"name": "Новинки", "apps": True}],
    }


def main():
    text = json.dumps(catalog(), ensure_ascii=False, indent="\t") + "\n"
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "info.json")
    with open(target, "wb") as out:
        out.write(text.replace("\n", "\r\n").encode("utf-8"))


if __name__ == "__main__":
    main()
