(defun c:essai (/ a b)
  (setq a (list 1 2.5 "t\"x" (quote s) (cons 1 2)))
  ; comment
  (foreach x a (princ x))
  (entmake (list (cons 0 "LINE") (list 10 0.0 0.0 0.0)))
)
