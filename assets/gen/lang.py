"""The language of the texts drawn into pictures.

The Chinese pack is the game's own; the English pack has the same files at the same sizes with
its texts in English. Every text goes through `tr` at the moment it is drawn, so the pictures'
code names each text once, in Chinese. In English a text that is wider than its Chinese original
is drawn smaller, so it keeps to the room the picture gives it.
"""

import re

LANGUAGES = ("zh", "en")
_current = ["zh"]

_CJK = re.compile(r"[\u3000-\u303f\u4e00-\u9fff\uff00-\uffef]")

EN = {
    "最高分": "Best",
    "得分": "Score",
    "返回": "Back",
    "商城": "Shop",
    "开始!": "Go!",
    "漂亮!": "Nice!",
    "帅气!": "Cool!",
    "太牛了!": "Awesome!",
    "天才!!": "Genius!!",
    "超级模式\n分数×2": "Super mode\nScore ×2",
    "道具只剩最后1次!": "Last prop use left!",
    "游戏结束": "Game over",
    "再玩一次": "Play again",
    "返回菜单": "Menu",
    "分享给好友": "Send to a friend",
    "分享朋友圈": "Share to Moments",
    "暂停": "Paused",
    "要退出当前游戏吗？": "Leave this game?",
    "是": "Yes",
    "否": "No",
    "保存游戏进度": "Save my game",
    "新纪录!": "New record!",
    "留下大名，\n登上排行榜": "Leave your name\nfor the leaderboard",
    "点击相连的\n同色方块\n消除它们": "Tap touching\ntiles of one colour\nto pop them",
    "点击炸弹道具": "Tap the bomb",
    "点击冰冻\n方块6秒内停止上升": "Tap the ice:\nno rows rise for 6 s",
    "点击返回，回到主菜单": "Tap back for the main menu",
    "每局游戏最多使用6次道具\n教学中的道具免费使用": "Six props per game at most;\nprops in the guide are free",
    "点击设置\n可以开关音乐和音效": "Tap settings to turn\nmusic and sounds on or off",
    "再点任意方块，炸掉它周围3×3的方块": "Then tap a tile: the 3×3 block around it goes",
    "点击空袭，清除最高的8个方块": "Tap the air strike: the 8 highest tiles go",
    "点这里\n开始游戏！": "Tap here\nto play!",
    "新游戏": "New game",
    "继续": "Continue",
    "已有存档，开始新游戏\n会覆盖原来的进度": "A game is saved; a new game\nreplaces it",
    "点“取消”继续上次的游戏": "Tap Cancel to continue the saved game",
    "确定": "OK",
    "取消": "Cancel",
    "真的要离开吗？": "Really leave?",
    "方块朋友们会想你的~": "The tiles will miss you~",
    "再玩一会": "Stay",
    "下次再玩": "Leave",
    "游戏帮助": "Help",
    "怎么玩": "How to play",
    "道具": "Props",
    "商城与宝箱": "Shop and chest",
    "波比消消": "Pobbly",
    "祝你玩得开心！": "Have fun!",
    "关于": "About",
    "设置": "Settings",
    "排行": "Ranks",
    "帮助": "Help",
    "关闭": "Close",
    "按住一组相连的同色方块（两个或更多），": "Hold a group of touching tiles of one colour",
    "松开手指，它们就会一起消除。": "(two or more) and lift: they pop together.",
    "上方的方块会落下来填补空位。": "The tiles above fall into the gaps.",
    "每隔几秒，底部会升起新的一行；": "Every few seconds a new row rises below;",
    "方块堆到顶部时，游戏结束。": "when the tiles reach the top, it is over.",
    "木箱里的方块要消两次：第一次先拆箱。": "A boxed tile takes two pops: one unboxes it.",
    "一次消除 n 个方块，得 n×n×100 分：": "A pop of n tiles scores n×n×100 points:",
    "消得越多，分数涨得越快！": "the bigger the group, the faster it grows!",
    "一次消除4个以上会得到夸奖，": "Groups of 4 or more earn praise,",
    "5个以上还能赢得金币。": "groups of 5 or more earn coins.",
    "累计消除超过80个方块进入超级模式，": "Pop over 80 tiles to start super mode,",
    "这段时间里得分翻倍！": "in which every pop scores double!",
    "炸弹：先点炸弹，再点一个方块，": "Bomb: tap the bomb, then a tile:",
    "炸掉它周围3×3的方块。": "the 3×3 block around it goes.",
    "空袭：立即清除最高的8个方块。": "Air strike: the 8 highest tiles go.",
    "冰冻：方块停止上升6秒。": "Ice: no rows rise for 6 seconds.",
    "每局游戏最多使用6次道具。": "A game allows six prop uses.",
    "金币可以在商城购买道具：": "Coins buy props in the shop:",
    "冰冻150、炸弹300、空袭600金币。": "ice 150, bomb 300, air strike 600.",
    "宝箱200金币，随机开出一种效果：": "The chest (200) gives one at random:",
    "下局最终得分加成5%~20%，": "5% to 20% more on the next final score,",
    "或夸奖获得的金币翻倍。": "or double coins for praise.",
    "一款轻松欢乐的消除小游戏。": "A light and cheerful popping game.",
    "点按相连的同色方块消除它们，": "Tap touching tiles of one colour to pop them,",
    "别让方块堆到顶部！": "and keep them from reaching the top!",
    "画面、音乐与音效": "Pictures, music and sounds",
    "全部由程序绘制与合成。": "are all drawn and made by code.",
    "Pobbly 制作组 出品": "Made by the Pobbly team",
    "正在加载…": "Loading…",
    "网络连接失败": "No connection",
    "请检查网络后再试一次": "Check the network and try again",
    "排行榜": "Leaderboard",
    "一起来消除吧！": "Let's pop some tiles!",
    "请输入昵称: ": "Your name: ",
    "玩家%d": "Player %d",
    "宝箱": "Chest",
    "随机获得一种加成": "One bonus at random",
    "冰冻": "Ice",
    "方块停止上升6秒": "No rows rise for 6 s",
    "炸弹": "Bomb",
    "炸掉3×3的方块": "Blasts a 3×3 block",
    "空袭": "Air strike",
    "清除最高的8个方块": "The 8 highest tiles go",
    "道具商城": "Prop shop",
    "购买": "Buy",
    "主菜单购买": "Buy in menu",
    "得分+5%": "Score +5%",
    "得分+10%": "Score +10%",
    "得分+15%": "Score +15%",
    "得分+20%": "Score +20%",
    "金币×2": "Coins ×2",
}


# "版本 <the program's version>" in About: "Version <it>" in English.
VERSION_WORD = "版本"

_words_drawn = [False]


def note_words():
    """Marks that the picture being made draws a text that a language changes."""
    _words_drawn[0] = True


def take_words_drawn():
    """Whether a text that a language changes was drawn since the last call."""
    drawn, _words_drawn[0] = _words_drawn[0], False
    return drawn


def set_language(lang):
    if lang not in LANGUAGES:
        raise ValueError("not a language of the pack: %r" % lang)
    _current[0] = lang


def language():
    return _current[0]


def has_words(text):
    """Whether the text is one that a language changes (it holds Chinese characters)."""
    return bool(_CJK.search(text))


def tr(text):
    """The text in the current language. In English, a Chinese text with no translation is an
    error: the English pack shows no Chinese."""
    if _current[0] == "zh" or not has_words(text):
        return text
    if text.startswith(VERSION_WORD + " ") and not has_words(text[len(VERSION_WORD) + 1:]):
        return "Version " + text[len(VERSION_WORD) + 1:]
    if text not in EN:
        raise KeyError("no English for %r: add it to assets/gen/lang.py" % text)
    return EN[text]
