"""Writes the three translation files from one table (python3 assets/authoring/translations.py).

Each entry is key: (Turkish, English, Arabic). Leading and trailing blanks and line breaks are
significant; they are written as character references so that no editor strips them.
"""
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "translations")

T = {
    # buttons and common words
    "T_OK": ("Tamam", "OK", "موافق"),
    "T_Cancel": ("İptal", "Cancel", "إلغاء"),
    "T_Confirm": ("Onayla", "Confirm", "وافق "),
    "T_Close": ("Kapat", "Close", "إغلاق"),
    "T_Send": ("Gönder", "Send", "إرسال"),
    "T_Search": ("Ara", "Search", "بحث"),
    "T_Delete": ("Sil", "Delete", "حذف"),
    "T_Buy": ("SATIN AL", "BUY", "شراء"),
    "T_Claim": ("Claim", "Claim", "استلم"),
    "T_Play": ("OYNA", "PLAY", "لعب"),
    "T_Join": ("KATIL", "JOIN", "انضم"),
    "T_Lobby": ("Lobi", "Lobby", "الردهة"),
    "T_Replay": ("Tekrar Oyna", "Replay", "العب مجددا"),
    "T_Rematch": ("Rövanş", "Rematch", "مباراة أخرى"),
    "T_Shop": ("Mağaza", "Shop", "المتجر"),
    "T_Restore": ("Satın Alımları Geri Yükle", "Restore Purchases", "استعادة المشتريات"),
    "T_Share": ("Paylaş", "Share", "مشاركة"),
    "T_Invite": ("Davet Et", "Invite", "دعوة"),
    "T_Profile": ("PROFİL", "PROFILE", "الملف الشخصي"),
    "T_Rules": ("Kurallar", "Rules", "القواعد"),
    "T_Results": ("SONUÇLAR", "RESULTS", "النتائج"),
    "T_Pts": ("Puan", "Pts", "نقاط"),
    "T_Prize": ("Ödül", "Prize", "الجائزة"),
    "T_EntryFee": ("Giriş Ücreti: ", "Entry Fee: ", "رسم الدخول: "),
    "T_Error": ("Hata", "Error", "خطأ"),
    "T_WatchAd": ("Video İzle, Altın Kazan", "Watch a Video for Coins", "شاهد فيديو واربح العملات"),
    "T_Connect": ("Bağlan", "Connect", "اتصال"),
    "T_Reconnect": ("Yeniden Bağlan", "Reconnect", "إعادة الاتصال"),
    "T_NoConnection": ("Bağlantı Yok", "No Connection", "لا يوجد اتصال"),
    "T_ConnectionLost": ("Bağlantınız koptu", "You were disconnected", "انقطع اتصالك"),
    "T_LoginWait": ("Giriş yapılıyor...", "Logging in...", "جار تسجيل الدخول..."),
    "T_LogOut": ("Çıkış", "Log Out", "تسجيل الخروج"),
    # lobby
    "T_SelectRoom": ("SALON SEÇ", "SELECT ROOM", "اختر الغرفة"),
    "T_QuickPlay": ("HEMEN OYNA", "PLAY NOW", "العب الآن"),
    "T_Tournament": ("TURNUVA", "TOURNAMENT", "البطولة"),
    "T_CollectGiftNow": ("TOPLA", "COLLECT!", "إجمع "),
    "T_BackToMenu": ("Menüye Dön", "Back to game", "العودة إلى اللعبة"),
    "T_PlayMiniGameFree": ("Bedava Oyna !", "Free Play !", "العب مجانا !"),
    "T_InsufficientFunds": ("Yetersiz bakiye !", "Insufficient funds !", "رصيد غير كاف !"),
    "T_Achievements": ("BAŞARILAR", "ACHIEVEMENTS", "الإنجازات"),
    "T_Rankings": ("SIRALAMA", "RANKINGS", "التصنيف"),
    "T_RankFilter_money": ("Altın", "Coins", "العملات"),
    "T_RankFilter_victories": ("Galibiyet", "Victories", "الانتصارات"),
    "T_RankFilter_level": ("Seviye", "Level", "المستوى"),
    # table
    "T_GIVE_UP": ("Pes Et", "Give up", "استسلام"),
    "T_GOOD_LUCK": ("Bol şans !", "Good luck !", "حظا موفقا !"),
    "T_FAST_PLEASE": ("Hızlı lütfen", "Fast, please", "أسرع من فضلك"),
    "T_ChatTooltip": ("Sohbet Et", "Start Chat", "ابدأ الدردشة"),
    "T_YouWillLose": ("Kaybedeceğiniz :", "You will lose :", "ستخسر :"),
    "T_TurnPlayedForYou": ("Süre doldu, sizin yerinize oynandı (%1$s kez daha olursa masadan çıkarsınız)",
                           "Time's up: a move was made for you (%1$s more and you leave the table)",
                           "انتهى الوقت: تم اللعب نيابة عنك (%1$s مرة أخرى وتغادر الطاولة)"),
    "T_TimedOutGaveUp": ("Üç kez süreniz doldu: masadan çıkarıldınız ve giriş ücreti alındı.",
                         "Your time ran out three times: you left the table and the entry fee was charged.",
                         "انتهى وقتك ثلاث مرات: غادرت الطاولة وتم خصم رسوم الدخول."),
    "T_LevelUp": (" Tebrikler, yeni seviyeniz ", " Congratulations, you are now level ", " تهانينا، أصبحت في المستوى "),
    "T_ShareLevelUpTitle": ("Yeni seviye:", "I reached level", "وصلت إلى المستوى"),
    "T_KingShareLevelUpDesc": ("King masasında yeni bir seviyeye ulaştım. Sen de gel, birlikte oynayalım!",
                               "I just reached a new level at the King table. Come and play with me!",
                               "وصلت إلى مستوى جديد على طاولة كينغ. تعال والعب معي!"),
    "T_KingGameName": ("King", "King", "كينغ"),
    "ContractName_1": ("El Almaz", "No Tricks", "لا لمّات"),
    "ContractName_2": ("Kupa Almaz", "No Hearts", "لا قلوب"),
    "ContractName_3": ("Erkek Almaz", "No Boys", "لا شباب"),
    "ContractName_4": ("Kız Almaz", "No Queens", "لا بنات"),
    "ContractName_5": ("Rıfkı", "No King of Hearts", "لا شايب كبة"),
    "ContractName_6": ("Son İki", "No Last Two", "لا آخر لمّتين"),
    # windows
    "T_Congrats": ("TEBRİKLER !", "CONGRATULATIONS !", "تهانينا !"),
    "T_RewardForLinking": ("Ödülünüz:", "Your reward is:", "مكافأتك:"),
    "T_ConnectFB": ("Facebook ile Bağlan", "Connect to Facebook", "الاتصال بفيسبوك"),
    "T_PlayAsGuest": ("Misafir Olarak Oyna", "Play as Guest", "العب كضيف"),
    "T_DontShowAgain": ("Bir daha gösterme", "Don't show again", "لا تظهر مرة أخرى"),
    "T_FBLoginPrompt": ("Facebook ile bağlan, arkadaşlarınla oyna\nve hediye altınını kazan!",
                        "Connect with Facebook to play with your friends\nand win a coin bonus!",
                        "اتصل بفيسبوك لتلعب مع أصدقائك\nواربح مكافأة من العملات!"),
    "T_PayToPlayMiniGameConfirm": ("Oynamanın bedeli:", "Playing will cost:", "تكلفة اللعب:"),
    "T_OpenAll": ("Hepsini Aç", "Open all", "افتح الكل"),
    "T_PurchaseHeader": ("SATIŞTAKİ ÜRÜNLER", "ITEMS FOR SALE", "منتجات للبيع"),
    "T_PurchaseSuccess": ("Altınlar eklendi", "Funds added", "تمت إضافة الرصيد"),
    "T_PurchaseFail": ("Satın alma başarısız.", "Purchase failed.", "فشلت عملية الشراء."),
    "T_PurchaseValidationFail": (
        "Satın alımınız doğrulanırken bir sorun oluştu. İşlem zaten gerçekleşmiş olabilir. Lütfen bakiyenizi kontrol edin ve uygulamayı yeniden başlatın.",
        "There was a problem validating your purchase. It might have already been processed. Please, check your funds and restart the app.",
        "حدثت مشكلة أثناء التحقق من عملية الشراء. ربما تمت معالجتها بالفعل. يرجى التحقق من رصيدك وإعادة تشغيل التطبيق."),
    # friends, invites, challenges, gifts, mail
    "T_InviteHeader": ("ARKADAŞLARINI DAVET ET", "INVITE FRIENDS", "ادع أصدقاءك"),
    "T_SelectAll": ("50 Seç", "Select 50", "اختر 50"),
    "T_DeselectAll": ("Seçimi kaldır", "Deselect all", "إلغاء تحديد الكل"),
    "T_Challenge": ("Meydan Oku", "Challenge", "تحد"),
    "T_ChallengeDeclined": ("Meydan okumanız reddedildi", "Your challenge was declined", "تم رفض تحديك"),
    "T_SendGift": ("Hediye Gönder", "Send Gift", "إرسال هدية"),
    "T_SendFriendInvite": ("Arkadaş Ekle", "Add Friend", "إضافة صديق"),
    "T_GuestInviteMessage": ("Arkadaş eklemek için\nFacebook ile bağlanmalısınız.\nMisafir hesaplar arkadaş ekleyemez.",
                             "To add friends\nplease connect with Facebook.\nGuest accounts cannot add friends.",
                             "لإضافة الأصدقاء\nيرجى الاتصال بفيسبوك.\nلا يمكن لحسابات الضيوف إضافة أصدقاء."),
    "T_Messages": ("MESAJLAR", "MESSAGES", "الرسائل"),
    "T_FriendInvite": ("%1$s sizi arkadaş olarak eklemek istiyor.", "%1$s wants to be your friend.", "يريد %1$s أن يكون صديقك."),
    "T_FriendInviteAccept": ("%1$s arkadaşlık isteğinizi kabul etti.", "%1$s accepted your friend request.", "قبل %1$s طلب صداقتك."),
    "T_FriendInviteReject": ("%1$s arkadaşlık isteğinizi reddetti.", "%1$s declined your friend request.", "رفض %1$s طلب صداقتك."),
    "T_GiftSentFrom": ("%1$s size bir hediye gönderdi!", "%1$s sent you a gift!", "أرسل لك %1$s هدية!"),
    # tournament
    "T_TournUpcoming": ("Turnuvanın Başlamasına:", "Tournament starts in:", "تبدأ البطولة بعد:"),
    "T_TournRunning": ("Turnuvanın Bitmesine:", "Tournament ends in:", "تنتهي البطولة بعد:"),
    "T_TournResults": ("Turnuva Sonuçları", "Tournament results", "نتائج البطولة"),
    "T_ClaimTournReward": ("Turnuvadan Kazandığınız Ödül", "Your reward from tournament", "مكافأتك من البطولة"),
    "T_TournRules": ("Turnuvaya kayıt olun ve turnuva salonunda oynayın. Süre bitene kadar en çok puanı toplayan oyuncular ödül havuzunu paylaşır.",
                     "Sign up and play at the tournament's table. When time runs out, the players with the most points share the prize pool.",
                     "سجل في البطولة والعب على طاولتها. عند انتهاء الوقت يتقاسم اللاعبون أصحاب أعلى النقاط مجموع الجوائز."),
    # notifications
    "T_NotifTitle_0": ("Hediye hazır!", "Gift available!", "الهدية متاحة!"),
    "T_NotifText_0": ("100 altın hediyeni almayı unutma!", "Claim your gift of 100 coins!", "استلم هديتك من 100 عملة!"),
    "T_NotifTitle_1": ("Bir mini oyun oyna!", "Play a minigame!", "العب لعبة مصغرة!"),
    "T_NotifText_1": ("Mini oyunlardan biri şimdi bedava!", "One of the minigames is now free!", "إحدى الألعاب المصغرة مجانية الآن!"),
    "Game update required": ("Oyun güncellemesi gerekli", "Game update required", "يلزم تحديث اللعبة"),
}

GIFT_TYPES = [("İçecek", "Drinks", "مشروبات"), ("Yiyecek", "Food", "طعام"), ("Nargile", "Hookah", "نرجيلة"),
              ("Eğlence", "Fun", "تسلية"), ("Romantik", "Dating", "رومانسية"), ("Özel", "Special", "مميزة")]

GIFT_NAMES = [
    ("Çay", "Tea", "شاي"), ("Türk Kahvesi", "Turkish Coffee", "قهوة تركية"), ("Portakal Suyu", "Orange Juice", "عصير برتقال"),
    ("Kola", "Cola", "كولا"), ("Limonata", "Lemonade", "ليموناضة"), ("Ayran", "Ayran", "عيران"), ("Kokteyl", "Cocktail", "كوكتيل"),
    ("Milkshake", "Milkshake", "ميلك شيك"),
    ("Hamburger", "Burger", "برغر"), ("Pizza", "Pizza", "بيتزا"), ("Pasta", "Cake", "كعكة"), ("Donut", "Donut", "دونات"),
    ("Dondurma", "Ice Cream", "بوظة"), ("Simit", "Simit", "سميط"), ("Şiş Kebap", "Shish Kebab", "شيش كباب"), ("Kurabiye", "Cookie", "كوكيز"),
    ("Elmalı Nargile", "Apple Hookah", "نرجيلة تفاح"), ("Çilekli Nargile", "Strawberry Hookah", "نرجيلة فراولة"),
    ("Naneli Nargile", "Mint Hookah", "نرجيلة نعناع"), ("Üzümlü Nargile", "Grape Hookah", "نرجيلة عنب"),
    ("Altın Nargile", "Golden Hookah", "نرجيلة ذهبية"), ("Gümüş Nargile", "Silver Hookah", "نرجيلة فضية"),
    ("Şeftalili Nargile", "Peach Hookah", "نرجيلة خوخ"), ("Siyah Nargile", "Black Hookah", "نرجيلة سوداء"),
    ("Balon", "Balloon", "بالون"), ("Gitar", "Guitar", "غيتار"), ("Futbol Topu", "Football", "كرة قدم"), ("Oyuncak Ayı", "Teddy Bear", "دب محشو"),
    ("Zar", "Dice", "نرد"), ("Oyun Kolu", "Gamepad", "يد تحكم"), ("Parti Şapkası", "Party Hat", "قبعة حفلة"), ("Uçurtma", "Kite", "طائرة ورقية"),
    ("Gül", "Rose", "وردة"), ("Çikolata Kutusu", "Box of Chocolates", "علبة شوكولاتة"), ("Yüzük", "Ring", "خاتم"),
    ("Aşk Mektubu", "Love Letter", "رسالة حب"), ("Parfüm", "Perfume", "عطر"), ("Buket", "Bouquet", "باقة ورد"),
    ("Pembe Ayıcık", "Pink Teddy", "دبدوب وردي"), ("Ruj", "Lipstick", "أحمر شفاه"),
    ("Spor Araba", "Sports Car", "سيارة رياضية"), ("Yat", "Yacht", "يخت"), ("Taç", "Crown", "تاج"), ("Altın Külçe", "Gold Bars", "سبائك ذهب"),
    ("Pırlanta", "Diamond", "ألماس"), ("Özel Jet", "Private Jet", "طائرة خاصة"), ("Villa", "Villa", "فيلا"), ("Altın Saat", "Gold Watch", "ساعة ذهبية"),
    ("Roket", "Rocket", "صاروخ"),
]

# Deeds 0-18, in the order of the badge table (play, win, tournament, friends, coins, mini-games, sharing).
DEEDS = [
    (("İlk Oyun", "First Game", "أول لعبة"), ("1 oyun oyna", "Play 1 game", "العب لعبة واحدة")),
    (("Müdavim", "Regular", "لاعب دائم"), ("100 oyun oyna", "Play 100 games", "العب 100 لعبة")),
    (("King Ustası", "King Master", "سيد كينغ"), ("2500 oyun oyna", "Play 2500 games", "العب 2500 لعبة")),
    (("Kazanan", "Winner", "فائز"), ("10 oyun kazan", "Win 10 games", "اربح 10 ألعاب")),
    (("Şampiyon", "Champion", "بطل"), ("100 oyun kazan", "Win 100 games", "اربح 100 لعبة")),
    (("Efsane", "Legend", "أسطورة"), ("1000 oyun kazan", "Win 1000 games", "اربح 1000 لعبة")),
    (("Turnuva Oyuncusu", "Tournament Player", "لاعب البطولات"), ("5 turnuvaya katıl", "Join 5 tournaments", "شارك في 5 بطولات")),
    (("Turnuva Kurdu", "Tournament Shark", "قرش البطولات"), ("25 turnuvaya katıl", "Join 25 tournaments", "شارك في 25 بطولة")),
    (("İlk Arkadaş", "First Friend", "أول صديق"), ("1 arkadaş ekle", "Add 1 friend", "أضف صديقا واحدا")),
    (("Masa Dolu", "Full Table", "طاولة كاملة"), ("6 arkadaş ekle", "Add 6 friends", "أضف 6 أصدقاء")),
    (("Sosyal", "Sociable", "اجتماعي"), ("25 arkadaş ekle", "Add 25 friends", "أضف 25 صديقا")),
    (("Popüler", "Popular", "محبوب"), ("50 arkadaş ekle", "Add 50 friends", "أضف 50 صديقا")),
    (("Ünlü", "Celebrity", "مشهور"), ("100 arkadaş ekle", "Add 100 friends", "أضف 100 صديق")),
    (("Zengin", "Rich", "ثري"), ("125.000 altına ulaş", "Reach 125,000 coins", "اجمع 125,000 عملة")),
    (("Milyoner", "Millionaire", "مليونير"), ("1.500.000 altına ulaş", "Reach 1,500,000 coins", "اجمع 1,500,000 عملة")),
    (("Şanslı", "Lucky", "محظوظ"), ("1 mini oyun oyna", "Play 1 minigame", "العب لعبة مصغرة واحدة")),
    (("Kumarbaz", "High Roller", "مقامر"), ("25 mini oyun oyna", "Play 25 minigames", "العب 25 لعبة مصغرة")),
    (("Cömert", "Generous", "كريم"), ("25 hediye gönder", "Send 25 gifts", "أرسل 25 هدية")),
    (("Paylaşımcı", "Sharer", "ناشر"), ("1 kez paylaş", "Share once", "شارك مرة واحدة")),
]


def build():
    table = dict(T)
    for i, names in enumerate(GIFT_TYPES):
        table[f"T_GiftType_{i + 1}"] = names
    for i, names in enumerate(GIFT_NAMES):
        table[f"T_GiftName_{i + 1}"] = names
    for i, (name, desc) in enumerate(DEEDS):
        table[f"T_KingDeedName_{i}"] = name
        table[f"T_KingDeedDesc_{i}"] = desc
    return table


def encode(s):
    s = s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    s = s.replace("\n", "&#10;")
    lead = len(s) - len(s.lstrip(" "))
    trail = len(s) - len(s.rstrip(" "))
    core = s.strip(" ")
    return "&#32;" * lead + core + "&#32;" * trail


def main():
    table = build()
    os.makedirs(OUT, exist_ok=True)
    for idx, lang in enumerate(("tr", "en", "ar")):
        lines = ['<?xml version="1.0" encoding="utf-8"?>', "<translations>"]
        for key in sorted(table):
            lines.append(f'  <t id="{key}">{encode(table[key][idx])}</t>')
        lines.append("</translations>")
        with open(os.path.join(OUT, f"{lang}.xml"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
